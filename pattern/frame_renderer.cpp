#include "frame_renderer.hpp"

#include "colour_band_field.hpp"
#include "column_levels.hpp"

// The depths other than the screen's 32 bits, out of line so that the
// 32-bit store, inlined into the drawing loop, stays a few instructions.
__attribute__((noinline)) static void put_narrow_pixel(const SDL_Surface* surface, Uint8* row, int x,
                                                       Uint32 colour)
{
    const int bytes_per_pixel = surface->format->BytesPerPixel;
    if (bytes_per_pixel == 3) {
        // In the host's byte order, as SDL lays out and reads a 24-bit
        // pixel: least significant byte first on a little-endian host,
        // most significant first on a big-endian one.
        Uint8* const p = row + 3 * x;
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
        p[0] = static_cast<Uint8>(colour >> 16);
        p[1] = static_cast<Uint8>(colour >> 8);
        p[2] = static_cast<Uint8>(colour);
#else
        p[0] = static_cast<Uint8>(colour);
        p[1] = static_cast<Uint8>(colour >> 8);
        p[2] = static_cast<Uint8>(colour >> 16);
#endif
    } else if (bytes_per_pixel == 2) {
        reinterpret_cast<Uint16*>(row)[x] = static_cast<Uint16>(colour);
    } else if (bytes_per_pixel == 1) {
        row[x] = static_cast<Uint8>(colour);
    }
}

// Row y of a surface. One row pointer for every depth: a 2- or 4-byte
// surface's pitch is a whole number of pixels, so the row starts on a
// pixel of its own.
static inline Uint8* row_of(const SDL_Surface* surface, int y)
{
    return static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
}

void put_pixel(SDL_Surface* surface, int x, int y, int r, int g, int b)
{
    const Uint32 colour = SDL_MapRGB(surface->format, r, g, b);
    // The screen is 32-bit: that depth is tested first and marked as the
    // likely one.
    if (__builtin_expect(surface->format->BytesPerPixel == 4, 1))
        reinterpret_cast<Uint32*>(row_of(surface, y))[x] = colour;
    else
        put_narrow_pixel(surface, row_of(surface, y), x, colour);
}

// put_pixel for a surface already known to be 32-bit: the same SDL_MapRGB
// call and the same store, without asking the depth again for every pixel.
static inline void put_pixel_of_32_bits(SDL_Surface* surface, int x, int y, int r, int g, int b)
{
    const Uint32 colour = SDL_MapRGB(surface->format, r, g, b);
    reinterpret_cast<Uint32*>(row_of(surface, y))[x] = colour;
}

// A pixel store of put_pixel's form, for the drawing loop to call.
typedef void pixel_store(SDL_Surface* surface, int x, int y, int r, int g, int b);

bool lock_surface_if_needed(SDL_Surface* surface)
{
    if (SDL_MUSTLOCK(surface))
        return SDL_LockSurface(surface) == 0;
    return true;
}

void unlock_surface_if_needed(SDL_Surface* surface)
{
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

// Column by column, top to bottom: the levels of a whole column are
// worked out a block of rows at a time, then stored pixel by pixel with
// store, put_pixel or the 32-bit one (draw_columns_of_screen chooses).
template <pixel_store store>
__attribute__((always_inline)) static inline void draw_columns(SDL_Surface* screen)
{
    static_assert(frame_height % column_block == 0, "a column must split into whole blocks");
    // y * ky is the same in every column of a frame, so it is worked out
    // once a frame (the very product red_at and the others form).
    double red_y[frame_height], green_y[frame_height], blue_y[frame_height];
    for (int y = 0; y < frame_height; ++y) {
        const double yd = y;
        red_y[y] = yd * red_ky;
        green_y[y] = yd * green_ky;
        blue_y[y] = yd * blue_ky;
    }
    const double rkx = red_kx, gkx = green_kx, bkx = blue_kx;
    // put_pixel reads the screen's format, pixels and pitch from a copy of
    // the surface record that no SDL call can reach, so the compiler need
    // not fetch them through the screen again after every SDL_MapRGB call.
    // The copy is of column x alone: the same rows, starting x pixels in,
    // so that one pointer walks down the column.
    SDL_Surface column = *screen;
    const int bytes_per_pixel = screen->format->BytesPerPixel;
    for (int x = 0; x < frame_width; ++x) {
        column.pixels = static_cast<Uint8*>(screen->pixels) + x * bytes_per_pixel;
        const double xd = x;
        const double red_x = xd * rkx, green_x = xd * gkx, blue_x = xd * bkx;
        // One array a channel: the store loop loads each level straight
        // into its argument of SDL_MapRGB.
        Uint16 levels[3][frame_height];
        for (int y = 0; y < frame_height; y += column_block) {
            channel_levels(&red_y[y], red_x, &levels[0][y]);
            channel_levels(&green_y[y], green_x, &levels[1][y]);
            channel_levels(&blue_y[y], blue_x, &levels[2][y]);
        }
        // Unrolled, the loop's own count and test come once every few pixels.
#pragma GCC unroll 16
        for (int y = 0; y < frame_height; ++y)
            store(&column, 0, y, levels[0][y], levels[1][y], levels[2][y]);
    }
}

// The store is chosen here, once a frame, by the screen's depth: 32 bits,
// the screen's own, with no depth test in the loop; any other, through
// put_pixel. The loop itself is the same.
__attribute__((always_inline)) static inline void draw_columns_of_screen(SDL_Surface* screen)
{
    if (screen->format->BytesPerPixel == 4)
        draw_columns<put_pixel_of_32_bits>(screen);
    else
        draw_columns<put_pixel>(screen);
}

// On x86-64 the drawing loop is built twice, and the one for the machine
// is chosen at run time, so that one binary runs on every x86-64: with
// AVX2, whose registers take twice the baseline instruction set's lanes
// (four doubles, sixteen 16-bit levels), and with the baseline. The choice
// asks the CPU itself, which every x86-64 target can do, Windows and
// musl-based Linux included (a choice made by the loader, ifunc, is
// ELF-only). COLOUR_BANDS_BASELINE_ONLY keeps just the baseline build, so
// that its path can be tested on a machine that would pick the wider one.
// Elsewhere there is one build. None is inlined into render_frame: the
// values live across its calls would crowd the store loop's registers.
__attribute__((noinline)) static void draw_field_baseline(SDL_Surface* screen)
{
    draw_columns_of_screen(screen);
}

#if defined(__x86_64__) && !defined(COLOUR_BANDS_BASELINE_ONLY)
__attribute__((target("avx2"), noinline)) static void draw_field_avx2(SDL_Surface* screen)
{
    draw_columns_of_screen(screen);
}

static bool cpu_has_avx2()
{
    // Needed before __builtin_cpu_supports while static objects are made.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Asked once, when the program starts.
static const bool use_avx2 = cpu_has_avx2();

static void draw_field(SDL_Surface* screen)
{
    if (use_avx2)
        draw_field_avx2(screen);
    else
        draw_field_baseline(screen);
}
#else
static void draw_field(SDL_Surface* screen)
{
    draw_field_baseline(screen);
}
#endif

void render_frame(SDL_Surface* screen)
{
    // A failed lock leaves the pixels out of reach; skipping the step too
    // keeps the motion at exactly one step per frame shown.
    if (!lock_surface_if_needed(screen))
        return;
    advance_animation();
    draw_field(screen);
    unlock_surface_if_needed(screen);
    SDL_Flip(screen);
}
