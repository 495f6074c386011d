/*
 * Converts screenshots to and from PNG files with libpng. writePng stores each 0xAARRGGBB pixel as
 * three RGB bytes, dropping alpha. readPng turns any PNG that libpng can read into 8-bit RGB and
 * rebuilds opaque pixels from it. Both report failure through their result, false or an empty 0 x
 * 0 screenshot, and the FILE is closed by its unique_ptr on every return.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace testhost
{
namespace
{
// unique_ptr calls this deleter only for a non-null pointer, so a failed fopen is never passed to
// fclose.
struct FileCloser { void operator() (std::FILE* f) const noexcept { std::fclose (f); } };
} // namespace

bool writePng (const Screenshot& shot, const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file (std::fopen (path.c_str(), "wb"));
    if (file == nullptr)
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is created only when the write struct exists, so the single null test covers
    // both allocations.
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }

    // One row of three bytes per pixel, reused for every row of the image.
    std::vector<png_byte> row (static_cast<size_t> (shot.width) * 3);

    // libpng reports errors by jumping back here.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    png_init_io (png, file.get());
    png_set_IHDR (png, info, static_cast<png_uint_32> (shot.width), static_cast<png_uint_32> (shot.height), 8,
                  PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);

    for (int y = 0; y < shot.height; ++y)
    {
        for (int x = 0; x < shot.width; ++x)
        {
            const auto argb = shot.at (x, y);
            // For a pixel 0xFF102030 the row gets 0x10, 0x20 and 0x30; the top byte, alpha, is not
            // written.
            row[static_cast<size_t> (x) * 3 + 0] = static_cast<png_byte> ((argb >> 16) & 0xFF);
            row[static_cast<size_t> (x) * 3 + 1] = static_cast<png_byte> ((argb >> 8) & 0xFF);
            row[static_cast<size_t> (x) * 3 + 2] = static_cast<png_byte> (argb & 0xFF);
        }
        png_write_row (png, row.data());
    }

    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return true;
}

Screenshot readPng (const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file (std::fopen (path.c_str(), "rb"));
    if (file == nullptr)
        return {};

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        return {};
    }

    Screenshot shot;
    std::vector<png_byte> row;

    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return {};
    }

    png_init_io (png, file.get());
    png_read_info (png, info);

    // Whatever the file holds, read as 8-bit RGB rows.
    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_strip_alpha (png);
    png_set_gray_to_rgb (png);
    // Only after png_read_update_info does the row size reported below reflect the transformations
    // set above.
    png_read_update_info (png, info);

    const auto width = static_cast<int> (png_get_image_width (png, info));
    const auto height = static_cast<int> (png_get_image_height (png, info));
    row.resize (png_get_rowbytes (png, info));
    // After the transforms a row should be three bytes per pixel, for example 300 bytes for a
    // width of 100. Any other size is a layout the loop below cannot unpack, so the file is
    // treated as unreadable.
    if (row.size() != static_cast<size_t> (width) * 3)
    {
        png_destroy_read_struct (&png, &info, nullptr);
        return {};
    }

    shot.width = width;
    shot.height = height;
    shot.pixels.resize (static_cast<size_t> (width) * static_cast<size_t> (height));
    for (int y = 0; y < height; ++y)
    {
        png_read_row (png, row.data(), nullptr);
        for (int x = 0; x < width; ++x)
        {
            const auto* p = &row[static_cast<size_t> (x) * 3];
            // Alpha is forced to 0xFF, since any alpha in the file was stripped.
            shot.pixels[static_cast<size_t> (y * width + x)]
                = 0xFF000000u | (static_cast<std::uint32_t> (p[0]) << 16) | (static_cast<std::uint32_t> (p[1]) << 8) | p[2];
        }
    }

    png_destroy_read_struct (&png, &info, nullptr);
    return shot;
}
} // namespace testhost
