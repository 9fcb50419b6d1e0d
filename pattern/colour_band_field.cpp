#include "colour_band_field.hpp"

#include <cmath>

// Reordered or relaxed arithmetic would change the picture.
#if defined(__FAST_MATH__)
#error "the colour-band field must not be built with -ffast-math"
#endif

bool animating = true;
std::uint32_t frame_counter = 0;
double red_kx = 0.0, green_kx = 0.0, blue_kx = 0.0;
double red_ky = 0.0, green_ky = 0.0, blue_ky = 0.0;

// Angular rates in radians per step. The first is the double nearest 1/15.
static const double rate_1_15 = 0.06666666666666667;
static const double rate_1_20 = 0.05;
static const double rate_1_25 = 0.04;
static const double rate_1_10 = 0.1;

// Maps a sine or cosine in [-1, 1] onto a slope in [0, 2.5].
static double slope_of(double wave)
{
    return (wave + 1.0) * 1.25;
}

void advance_animation()
{
    if (!animating)
        return;
    frame_counter += 1;
    const double t = frame_counter;
    // The sine and cosine that share a rate must see the very same angle.
    const double a1 = t * rate_1_15;
    const double a2 = t * rate_1_25;
    red_kx = slope_of(std::sin(a1));
    green_kx = slope_of(std::sin(t * rate_1_20));
    blue_kx = slope_of(std::sin(a2));
    red_ky = slope_of(std::cos(a2));
    green_ky = slope_of(std::cos(a1));
    blue_ky = slope_of(std::cos(t * rate_1_10));
}

int triangle_fold(int value, int peak)
{
    const int r = value % (2 * peak + 1);
    return r <= peak ? r : 2 * peak - r + 1;
}

static int level_at(int x, int y, double kx, double ky)
{
    const double sum = y * ky + x * kx;
    return triangle_fold(static_cast<int>(sum), 255);
}

int red_at(int x, int y) { return level_at(x, y, red_kx, red_ky); }
int green_at(int x, int y) { return level_at(x, y, green_kx, green_ky); }
int blue_at(int x, int y) { return level_at(x, y, blue_kx, blue_ky); }
