# Web build with Debian's Emscripten and its own SDL 1.2. Its helpers in
# JavaScript need NODE_PATH=/usr/share/nodejs when the node on PATH is not
# Debian's own; the web preset sets it.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
