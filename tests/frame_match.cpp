// Reads 640 x 480 screenshots, as xwd takes them or as binary PPM, and
// checks them against the colour-band field.
//
//   frame_match find SHOT MAX_T [X Y W H]
//                                 prints "step T" and exits 0 when the
//                                 picture is, pixel for pixel, the field
//                                 at some step T in 1..MAX_T; exits 1 if
//                                 no step matches. A rectangle, where
//                                 given, is left out: the pixels a
//                                 compositor's pointer covers
//   frame_match same A B          exits 0 when both show the same pixels
//
// Exit status 2 means a file could not be read as a 640 x 480 screenshot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour_band_field.hpp"

namespace {

const int width = 640, height = 480;

struct Screenshot {
    std::vector<std::uint32_t> rgb; // 0xRRGGBB, row by row
};

std::uint32_t big_endian_at(const std::vector<unsigned char>& d, size_t at)
{
    return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 |
           std::uint32_t(d[at + 2]) << 8 | d[at + 3];
}

int lowest_bit(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A channel of more than 8 bits (a 30-bit screen has 10) brought down to
// its top 8, which are the level the program drew: SDL widens a level by
// repeating its top bits below it.
std::uint32_t channel_of(std::uint32_t v, std::uint32_t mask)
{
    const std::uint32_t value = (v & mask) >> lowest_bit(mask);
    const int bits = __builtin_popcount(mask);
    return bits > 8 ? value >> (bits - 8) : value;
}

// Binary PPM (P6) with a maxval of 255, as pngtopnm writes it.
bool read_ppm(const std::vector<unsigned char>& d, const char* path, Screenshot& shot)
{
    const std::string text(d.begin(), d.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(d.size()), 64));
    int w = 0, h = 0, maxval = 0, header = 0;
    if (std::sscanf(text.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &header) != 3 || w != width ||
        h != height || maxval != 255 || size_t(header) + 1 + 3 * size_t(w) * h > d.size()) {
        std::fprintf(stderr, "%s: not a 640x480 binary PPM file\n", path);
        return false;
    }
    const unsigned char* p = d.data() + header + 1;
    shot.rgb.assign(size_t(width) * height, 0);
    for (size_t i = 0; i < shot.rgb.size(); ++i, p += 3)
        shot.rgb[i] = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    return true;
}

// The header is 25 big-endian words followed by the window name; then come
// the colour map entries of 12 bytes each and the image rows. Every size
// is checked against the file before a pixel is read: a short, cut or
// made-up file is refused, never read past its end.
bool read_xwd(const std::vector<unsigned char>& d, const char* path, Screenshot& shot)
{
    const size_t header_words = 25;
    if (d.size() < 4 * header_words) {
        std::fprintf(stderr, "%s: too short for a screenshot\n", path);
        return false;
    }
    auto field = [&](int i) { return big_endian_at(d, 4 * size_t(i)); };
    const std::uint32_t header_size = field(0), format = field(2), depth = field(3), w = field(4), h = field(5);
    const std::uint32_t byte_order = field(7), bits_per_pixel = field(11);
    const std::uint32_t bytes_per_line = field(12);
    const std::uint32_t red_mask = field(14), green_mask = field(15), blue_mask = field(16);
    const std::uint32_t ncolors = field(19);
    // xwd writes a shot of a screen with windows of several depths (a
    // compositing window manager's frames) as 24 bits a pixel, yet lays
    // its rows out four bytes a pixel, as bytes_per_line then says.
    const std::uint32_t pixel_bytes =
        bits_per_pixel == 32 || (bits_per_pixel == 24 && bytes_per_line >= 4 * std::uint32_t(width)) ? 4
        : bits_per_pixel == 24                                                                        ? 3
                                                                                                      : 0;
    const char* why = nullptr;
    if (format != 2 || w != width || h != height)
        why = "not a 640x480 ZPixmap xwd file";
    else if (pixel_bytes == 0 || depth < 24 || depth > 32)
        why = "not a 24- or 32-bit xwd file";
    else if (header_size < 4 * header_words || header_size > d.size())
        why = "its header's size is wrong";
    else if (bytes_per_line < pixel_bytes * w)
        why = "its rows are shorter than 640 pixels";
    else if (ncolors > d.size() / 12 ||
             size_t(header_size) + 12 * size_t(ncolors) + size_t(bytes_per_line) * height > d.size())
        why = "the file is cut short";
    if (why != nullptr) {
        std::fprintf(stderr, "%s: %s\n", path, why);
        return false;
    }
    const size_t image_at = size_t(header_size) + 12 * size_t(ncolors);
    shot.rgb.assign(size_t(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = d.data() + image_at + size_t(y) * bytes_per_line + size_t(pixel_bytes) * x;
            std::uint32_t v = 0;
            for (std::uint32_t i = 0; i < pixel_bytes; ++i)
                v |= std::uint32_t(p[i]) << 8 * (byte_order == 0 ? i : pixel_bytes - 1 - i);
            const std::uint32_t r = channel_of(v, red_mask);
            const std::uint32_t g = channel_of(v, green_mask);
            const std::uint32_t b = channel_of(v, blue_mask);
            shot.rgb[size_t(y) * width + x] = r << 16 | g << 8 | b;
        }
    return true;
}

bool read_screenshot(const char* path, Screenshot& shot)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
    if (d.size() >= 2 && d[0] == 'P' && d[1] == '6')
        return read_ppm(d, path, shot);
    return read_xwd(d, path, shot);
}

std::uint32_t field_rgb(int x, int y)
{
    return std::uint32_t(red_at(x, y)) << 16 | std::uint32_t(green_at(x, y)) << 8 |
           std::uint32_t(blue_at(x, y));
}

// The rectangle left out of the comparison, empty unless given.
struct Rectangle {
    int x = 0, y = 0, w = 0, h = 0;
} left_out;

bool pixel_matches(const Screenshot& shot, int x, int y)
{
    if (x >= left_out.x && x < left_out.x + left_out.w && y >= left_out.y && y < left_out.y + left_out.h)
        return true;
    return shot.rgb[size_t(y) * width + x] == field_rgb(x, y);
}

// A few pixels spread over the screen turn down almost every wrong step
// at once; only a step that passes them is checked in full.
bool frame_matches(const Screenshot& shot)
{
    static const int probes[][2] = {{639, 479}, {320, 240}, {100, 50}, {639, 0},
                                    {0, 479},   {17, 401},  {555, 123}, {271, 333}};
    for (const auto& p : probes)
        if (!pixel_matches(shot, p[0], p[1]))
            return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!pixel_matches(shot, x, y))
                return false;
    return true;
}

int find_step(const char* path, std::uint32_t max_t)
{
    Screenshot shot;
    if (!read_screenshot(path, shot))
        return 2;
    animating = true;
    for (std::uint32_t t = 1; t != 0 && t <= max_t; ++t) {
        frame_counter = t - 1;
        advance_animation();
        if (frame_matches(shot)) {
            std::printf("step %u\n", static_cast<unsigned>(t));
            return 0;
        }
    }
    std::printf("%s: no step in 1..%u matches\n", path, static_cast<unsigned>(max_t));
    return 1;
}

int compare(const char* a, const char* b)
{
    Screenshot sa, sb;
    if (!read_screenshot(a, sa) || !read_screenshot(b, sb))
        return 2;
    long differing = 0;
    for (size_t i = 0; i < sa.rgb.size(); ++i)
        differing += sa.rgb[i] != sb.rgb[i];
    std::printf("%ld pixels differ\n", differing);
    return differing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if ((argc == 4 || argc == 8) && std::strcmp(argv[1], "find") == 0) {
        if (argc == 8)
            left_out = {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
        return find_step(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    }
    if (argc == 4 && std::strcmp(argv[1], "same") == 0)
        return compare(argv[2], argv[3]);
    std::fprintf(stderr, "usage: frame_match find SHOT MAX_T [X Y W H] | frame_match same A B\n");
    return 2;
}
