#include "frame_renderer.hpp"

#include "colour_band_field.hpp"
#include "column_levels.hpp"

void put_pixel(SDL_Surface* surface, int x, int y, int r, int g, int b)
{
    const Uint32 colour = SDL_MapRGB(surface->format, r, g, b);
    // Rows are never negative (the caller keeps y inside the surface):
    // said outright, the compiler divides the offset without a sign fix.
    if (y < 0)
        __builtin_unreachable();
    const int row_offset = y * surface->pitch;
    Uint8* const row = static_cast<Uint8*>(surface->pixels);
    const int bytes_per_pixel = surface->format->BytesPerPixel;
    // The screen is 32-bit, so that depth is tested first, and marked as
    // the likely one so that no compiler makes the test a jump table.
    if (__builtin_expect(bytes_per_pixel == 4, 1)) {
        reinterpret_cast<Uint32*>(row)[row_offset / 4 + x] = colour;
    } else if (bytes_per_pixel == 3) {
        // In the host's byte order, as SDL lays out and reads a 24-bit
        // pixel: least significant byte first on a little-endian host,
        // most significant first on a big-endian one.
        Uint8* const p = row + row_offset + 3 * x;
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
        reinterpret_cast<Uint16*>(row)[row_offset / 2 + x] = static_cast<Uint16>(colour);
    } else if (bytes_per_pixel == 1) {
        row[row_offset + x] = static_cast<Uint8>(colour);
    }
}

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

// Rows of a column whose levels are worked out before any of them is
// stored. Two blocks measured fastest: one leaves the vector constants to
// be fetched anew after every few SDL_MapRGB calls, more make the arrays
// outgrow what the store loop reads well.
const int row_run = 2 * column_block;
static_assert(row_run % column_block == 0 && frame_height % row_run == 0,
              "a column must split into whole runs of whole blocks");

// The two folds of eight level sums (column_levels.hpp): in 32-bit lanes,
// and in 16-bit ones where the baseline x86-64 vector unit has them, which
// a build without wider vectors then uses.
typedef void fold_function(const block_as_ints& sums, int* levels);
#if defined(__SSE2__)
static constexpr fold_function* baseline_fold = fold_sums_narrow;
#else
static constexpr fold_function* baseline_fold = fold_sums_wide;
#endif

// Column by column, top to bottom. The levels of a run of rows are worked
// out a block of eight at a time, folded by fold, then stored pixel by
// pixel in row order.
template <fold_function* fold>
__attribute__((always_inline)) static inline void draw_columns(SDL_Surface* screen)
{
    // The slopes stay put for the whole frame; local copies spare reloading
    // them after every SDL_MapRGB call.
    const double rkx = red_kx, gkx = green_kx, bkx = blue_kx;
    const double rky = red_ky, gky = green_ky, bky = blue_ky;
    // So do the screen's format, pixels and pitch: put_pixel reads them
    // from a copy of the surface record that no SDL call can reach, so
    // the compiler need not fetch them through the screen again after
    // every SDL_MapRGB call.
    SDL_Surface frame = *screen;
    static_assert(column_block == 8, "one row number a lane below");
    const block_as_doubles first_rows = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int x = 0; x < frame_width; ++x) {
        const double xd = x;
        const double red_x = xd * rkx, green_x = xd * gkx, blue_x = xd * bkx;
        for (int y = 0; y < frame_height; y += row_run) {
            // Plain arrays, one a channel: the store loop then loads each
            // level straight into its argument of SDL_MapRGB.
            int levels[3][row_run];
            for (int i = 0; i < row_run; i += column_block) {
                const block_as_doubles rows = first_rows + static_cast<double>(y + i);
                block_as_ints red, green, blue;
                channel_sums(red_x, rky, rows, red);
                channel_sums(green_x, gky, rows, green);
                channel_sums(blue_x, bky, rows, blue);
                fold(red, &levels[0][i]);
                fold(green, &levels[1][i]);
                fold(blue, &levels[2][i]);
            }
            for (int i = 0; i < row_run; ++i)
                put_pixel(&frame, x, y + i, levels[0][i], levels[1][i], levels[2][i]);
        }
    }
}

// On x86-64 the drawing loop is built twice, and the one for the machine
// is chosen at run time, so that one binary runs on every x86-64: with
// AVX2, whose registers take eight 32-bit lanes, the fold works in those;
// with the baseline instruction set, which has 16-bit lane multiplies and
// minimums but no 32-bit ones, in 16-bit lanes. The choice asks the CPU
// itself, which every x86-64 target can do, Windows and musl-based Linux
// included (a choice made by the loader, ifunc, is ELF-only).
// COLOUR_BANDS_BASELINE_ONLY keeps just the baseline build, so that its
// path can be tested on a machine that would pick the wider one.
// Elsewhere there is one build, folding in 32-bit lanes. None is inlined
// into render_frame: the values live across its calls would crowd the
// store loop's registers.
__attribute__((noinline)) static void draw_field_baseline(SDL_Surface* screen)
{
    draw_columns<baseline_fold>(screen);
}

#if defined(__x86_64__) && !defined(COLOUR_BANDS_BASELINE_ONLY)
__attribute__((target("avx2"), noinline)) static void draw_field_avx2(SDL_Surface* screen)
{
    draw_columns<fold_sums_wide>(screen);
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
