// picturecheck: the picture comparisons of paintpad's real-window test, and
// the screenshot converter for its README picture.
//
//   picturecheck same <a.png> <b.png>                 pixels equal, byte for byte
//   picturecheck near <reference.png> <actual.png> <tolerance> [diff.png]
//                                                      every channel within tolerance
//   picturecheck pasted <a.png> <ax> <ay> <w> <h> <b.png> <bx> <by>
//                                                      b is a with a's w x h box at (ax, ay) put at (bx, by)
//   picturecheck colour <a.png> <l> <t> <r> <b> <rrggbb[aa]> <tolerance>
//                                                      every pixel of the box is that colour (and
//                                                      that straight alpha, given eight digits)
//   picturecheck xwd <screen.xwd> <out.png> [x y w h]  an X window dump as PNG
// Pictures are PNG or BMP.
// Exit status 0 when the check holds, 1 when it does not, 2 on a bad file.
#include "Image.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Fail(const std::string &why)
{
    std::fprintf(stderr, "picturecheck: %s\n", why.c_str());
    return 2;
}

bool Load(const char *path, Picture &p)
{
    std::string error;
    if (LoadPicture(path, p, error)) return true;
    std::fprintf(stderr, "picturecheck: %s\n", error.c_str());
    return false;
}

int Same(const char *a, const char *b)
{
    Picture pa, pb;
    if (!Load(a, pa) || !Load(b, pb)) return 2;
    if (pa.width != pb.width || pa.height != pb.height) {
        std::printf("%s is %d x %d, %s is %d x %d\n", a, pa.width, pa.height, b, pb.width, pb.height);
        return 1;
    }
    int differ = ComparePictures(pa, pb, 0).beyond;
    if (differ) std::printf("%d pixels of %s differ from %s\n", differ, b, a);
    return differ ? 1 : 0;
}

int Near(const char *reference, const char *actual, int tolerance, const char *diffPath)
{
    Picture e, a;
    if (!Load(reference, e) || !Load(actual, a)) return 2;
    if (e.width != a.width || e.height != a.height) {
        std::printf("%s is %d x %d, the reference %d x %d\n", actual, a.width, a.height, e.width, e.height);
        return 1;
    }
    PictureDifference difference = ComparePictures(e, a, tolerance);
    if (!difference.beyond) return 0;
    std::printf("%d pixels differ from %s by more than %d (largest difference %d)\n", difference.beyond, reference,
                tolerance, difference.worst);
    std::vector<uint8_t> png;
    std::string error;
    if (diffPath && EncodePng(difference.picture, png) && WriteFileWhole(diffPath, png, error))
        std::printf("difference picture (differing pixels red): %s\n", diffPath);
    return 1;
}

// The expected picture built here from a alone, compared with b exactly.
int Pasted(const char *a, int ax, int ay, int w, int h, const char *b, int bx, int by)
{
    Picture pa, pb;
    if (!Load(a, pa) || !Load(b, pb)) return 2;
    if (pa.width != pb.width || pa.height != pb.height) {
        std::printf("%s is %d x %d, %s is %d x %d\n", a, pa.width, pa.height, b, pb.width, pb.height);
        return 1;
    }
    Picture expected = pa;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = ax + x, sy = ay + y, tx = bx + x, ty = by + y;
            if (sx < 0 || sy < 0 || sx >= pa.width || sy >= pa.height) continue;
            if (tx < 0 || ty < 0 || tx >= pa.width || ty >= pa.height) continue;
            std::copy(pa.Pixel(sx, sy), pa.Pixel(sx, sy) + 3, expected.Pixel(tx, ty));
        }
    int differ = ComparePictures(expected, pb, 0).beyond;
    if (differ) std::printf("%d pixels of %s differ from %s with the box moved\n", differ, b, a);
    return differ ? 1 : 0;
}

int Colour(const char *a, int l, int t, int r, int b, const char *hex, int tolerance)
{
    Picture p;
    if (!Load(a, p)) return 2;
    const bool alpha = std::string(hex).size() == 8;
    unsigned long c = std::strtoul(hex, nullptr, 16);
    if (alpha) c >>= 8;
    int want[4] = {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255),
                   alpha ? int(std::strtoul(hex, nullptr, 16) & 255) : 255}, beyond = 0, worst = 0;
    if (l < 0 || t < 0 || r > p.width || b > p.height || l >= r || t >= b) return Fail("box outside the picture");
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            for (int k = 0; k < (alpha ? 4 : 3); ++k) {
                int d = std::abs((k < 3 ? p.Pixel(x, y)[k] : p.Alpha(x, y)) - want[k]);
                worst = std::max(worst, d);
                if (d > tolerance) ++beyond;
            }
    if (beyond) std::printf("%d channels of the box differ from %s by more than %d (largest %d)\n", beyond, hex, tolerance, worst);
    return beyond ? 1 : 0;
}

uint32_t Big32(const uint8_t *p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// X window dump: a header of big-endian words (its own length first), the
// window name, the colour map (12 bytes an entry), then the rows. A 24-bit
// screen of Xvfb packs each pixel in bits_per_pixel / 8 bytes in the dump's
// byte order (blue first for LSB first) at bytes_per_line a row.
int Xwd(const char *in, const char *out, int cx, int cy, int cw, int ch)
{
    FILE *f = OpenFile(in, L"rb");
    if (!f) return Fail(std::string("cannot open ") + in);
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    if (d.size() < 100) return Fail("not an XWD file");
    uint32_t header = Big32(&d[0]), width = Big32(&d[16]), height = Big32(&d[20]), byteOrder = Big32(&d[28]);
    uint32_t bpp = Big32(&d[44]), bpl = Big32(&d[48]), ncolors = Big32(&d[76]);
    size_t offset = header + size_t(ncolors) * 12;
    if ((bpp != 24 && bpp != 32) || offset + size_t(bpl) * height > d.size()) return Fail("unsupported XWD layout");
    if (cw <= 0 || ch <= 0) cx = 0, cy = 0, cw = int(width), ch = int(height);
    cw = std::min<int>(cw, int(width) - cx);
    ch = std::min<int>(ch, int(height) - cy);
    if (cx < 0 || cy < 0 || cw <= 0 || ch <= 0) return Fail("crop outside the screen");
    Picture p;
    p.width = cw;
    p.height = ch;
    p.rgb.resize(size_t(cw) * ch * 3);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const uint8_t *s = &d[offset + size_t(y + cy) * bpl + size_t(x + cx) * (bpp / 8)];
            uint8_t *t = p.Pixel(x, y);
            if (byteOrder == 0) {  // least significant byte first: blue, green, red
                t[0] = s[2], t[1] = s[1], t[2] = s[0];
            } else {  // most significant first: (pad,) red, green, blue
                const uint8_t *rgb = s + (bpp == 32 ? 1 : 0);
                t[0] = rgb[0], t[1] = rgb[1], t[2] = rgb[2];
            }
        }
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodePng(p, png) || !WriteFileWhole(out, png, error)) return Fail("cannot write " + std::string(out));
    return 0;
}

} // namespace

int main()
{
    // The command line's words as UTF-8, for file names of any script.
    int argc = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> words;
    for (int i = 0; wide && i < argc; ++i) words.push_back(Utf8Path(wide[i]));
    if (wide) LocalFree(wide);
    std::vector<const char *> pointers;
    for (const std::string &w : words) pointers.push_back(w.c_str());
    const char *const *argv = pointers.data();
    argc = static_cast<int>(pointers.size());
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "same" && argc == 4) return Same(argv[2], argv[3]);
    if (mode == "near" && (argc == 5 || argc == 6)) return Near(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : nullptr);
    if (mode == "pasted" && argc == 10)
        return Pasted(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), argv[7],
                      std::atoi(argv[8]), std::atoi(argv[9]));
    if (mode == "colour" && argc == 9)
        return Colour(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), argv[7],
                      std::atoi(argv[8]));
    if (mode == "xwd" && (argc == 4 || argc == 8))
        return argc == 8 ? Xwd(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]))
                         : Xwd(argv[2], argv[3], 0, 0, 0, 0);
    std::fprintf(stderr, "usage: picturecheck same a.png b.png | near ref.png out.png tolerance [diff.png] | "
                         "pasted a.png ax ay w h b.png bx by | colour a.png l t r b rrggbb[aa] tolerance | xwd screen.xwd out.png [x y w h]\n");
    return 2;
}
