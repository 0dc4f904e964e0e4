/*
 * Decodes the GIF embedded in the program into 32-bit pixels, and turns such pixels into a 24-bit
 * bitmap for GDI. For decoding, the resource bytes pass through an imaging stream, a decoder, its
 * first frame and a format converter, which finally writes into the image's own vector. Each
 * imaging call goes through check, so a failure leaves as an exception while the ComPtr owners
 * release what was made so far.
 */
#include "logo_image.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <stdexcept>
#include <string>

#include "window_resources.h"

namespace updater::win32 {
namespace {

using Microsoft::WRL::ComPtr;

// The cast makes the code print as a positive decimal: 0x80004005 appears as 2147500037.
void check(HRESULT result, const char* step)
{
    if (FAILED(result))
        throw std::runtime_error(std::string("the logo: ") + step + " failed (HRESULT " +
                                 std::to_string(static_cast<unsigned long>(result)) + ")");
}

// The GIF file as the program carries it.
std::pair<const BYTE*, DWORD> logoResource()
{
    // The null name means the executable itself, so the resource has to be linked into it and not
    // into a DLL. Each later step runs only if the one before succeeded, which lets a single test
    // of `bytes` cover them all.
    const HMODULE program = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(UPDATER_LOGO_GIF), RT_RCDATA);
    const HGLOBAL loaded = found != nullptr ? LoadResource(program, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        throw std::runtime_error("the logo: the program has no logo resource");
    return {static_cast<const BYTE*>(bytes), SizeofResource(program, found)};
}

}  // namespace

Image logoImage()
{
    const auto [bytes, size] = logoResource();
    ComPtr<IWICImagingFactory> factory;
    check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)),
          "creating the imaging factory");
    ComPtr<IWICStream> stream;
    check(factory->CreateStream(&stream), "creating a stream");
    // The stream reads the bytes in place and makes no copy. That works because resource memory
    // stays mapped as long as the module is loaded, and needs no freeing.
    check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), size), "reading the resource");
    ComPtr<IWICBitmapDecoder> decoder;
    check(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder),
          "decoding the GIF");
    ComPtr<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, &frame), "reading its image");
    ComPtr<IWICFormatConverter> converter;
    check(factory->CreateFormatConverter(&converter), "creating a converter");
    // In this format a pixel's bytes are blue, green, red, alpha, which a little-endian read turns
    // into the 0xAARRGGBB that Image holds. No palette is passed, as the target format is not
    // indexed.
    check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom),
          "converting its colours");
    UINT width = 0;
    UINT height = 0;
    check(converter->GetSize(&width, &height), "reading its size");

    Image image{static_cast<int>(width), static_cast<int>(height),
                std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    // The null rectangle asks for the whole image; rows are packed at 4 bytes a pixel, matching
    // how Image::at finds them.
    check(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.pixels.size() * 4),
                                reinterpret_cast<BYTE*>(image.pixels.data())),
          "copying its pixels");
    return image;
}

BitmapHandle opaqueBitmap(const Image& image)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The system allocates the pixel memory along with the bitmap, so `bits` is valid only as long
    // as the bitmap lives and is never freed separately.
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr)
        throw std::runtime_error("the logo: CreateDIBSection failed");
    // Each row holds blue, green, red for every pixel, padded to 4 bytes.
    const std::size_t stride = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
    // A row 270 pixels wide needs 810 bytes and so takes 812; stepping by 810 would skew the
    // picture.
    auto* rows = static_cast<BYTE*>(bits);
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = rows + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.at(x, y);
            row[3 * x] = static_cast<BYTE>(pixel & 0xFF);
            row[3 * x + 1] = static_cast<BYTE>((pixel >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<BYTE>((pixel >> 16) & 0xFF);
        }
    }
    // GDI batches its calls, so any still pending are completed before the bitmap is handed on.
    GdiFlush();
    return bitmap;
}

}  // namespace updater::win32
