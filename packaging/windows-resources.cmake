# The Windows program's resources, built into colour-bands.exe: its
# version and names, its icon (an .ico made from the menu icons when the
# program is built) and its manifest. Included by the top CMakeLists.txt
# on Windows, after the program is defined.
find_program(COLOUR_BANDS_ICOTOOL icotool REQUIRED)
set(resources ${CMAKE_BINARY_DIR}/packaging)

# 16 to 64 pixels as bitmaps, which every Windows reads; 128 and 256 as
# PNGs, as Windows keeps its large icons, a tenth of the size.
set(icon_bitmaps)
foreach(size 16 32 48 64)
  list(APPEND icon_bitmaps ${CMAKE_CURRENT_LIST_DIR}/colour-bands-${size}.png)
endforeach()
set(icon_pngs ${CMAKE_CURRENT_LIST_DIR}/colour-bands-128.png ${CMAKE_CURRENT_LIST_DIR}/colour-bands-256.png)
list(TRANSFORM icon_pngs PREPEND --raw= OUTPUT_VARIABLE icon_png_options)
set(COLOUR_BANDS_ICO ${resources}/colour-bands.ico)
add_custom_command(OUTPUT ${COLOUR_BANDS_ICO}
  COMMAND ${COLOUR_BANDS_ICOTOOL} --create --output=${COLOUR_BANDS_ICO} ${icon_bitmaps} ${icon_png_options}
  DEPENDS ${icon_bitmaps} ${icon_pngs})

set(COLOUR_BANDS_MANIFEST ${resources}/colour-bands.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/colour-bands.manifest.in ${COLOUR_BANDS_MANIFEST} @ONLY)
# The copyright line of LICENSE, as Properties shows it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE COLOUR_BANDS_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/colour-bands.rc.in ${resources}/colour-bands.rc @ONLY)
target_sources(colour-bands PRIVATE ${resources}/colour-bands.rc)
set_source_files_properties(${resources}/colour-bands.rc PROPERTIES
  OBJECT_DEPENDS "${COLOUR_BANDS_ICO};${COLOUR_BANDS_MANIFEST}")
