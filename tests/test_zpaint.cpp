// zpaint end to end: the real program, run as a child process the way a
// user runs it.
//
// Reference pictures: every tests/zpaint/<name>.zp that has a
// tests/zpaint/<name>.png beside it is rendered and compared pixel by pixel.
// Tolerance: each of the red, green and blue channels of every pixel may
// differ from the reference by at most kTolerance (2 of 255), which absorbs
// a rounding change in a blend but not a misplaced dab, a missed pixel of a
// flood or a wrong colour. The rendered pixels must also give exactly the
// checksum tests/golden-sums.txt records, the same for x86 and x64. On a mismatch the test writes a difference
// picture <name>.png.diff.png into bin/zpaint-out: the reference darkened,
// with every pixel beyond the tolerance in red.
//
// Script errors: a script with a mistake exits non-zero, names its file
// and line, and writes no picture — not even one its earlier lines saved.
#include <gtest/gtest.h>
#include <windows.h>

#include "GoldenSums.h"
#include "Image.h"
#include "PicturePattern.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kTolerance = 2;

std::string CasesDir() { return WindowsPath(ZPAINT_CASES_DIR); }

std::string ProgramDir()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    return p.substr(0, p.find_last_of("\\/"));
}

std::string OutputDir()
{
    std::string dir = ProgramDir() + "\\zpaint-out";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadAll(const std::string &path)
{
    std::string text;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

void WriteAll(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The console runtime writes text lines ending in CR LF.
std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};

HANDLE InheritableFile(const std::string &path)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Runs zpaint.exe with the arguments (UTF-8) in folder cwd, capturing its output.
ProgramRun RunZpaint(const std::string &arguments, const std::string &cwd)
{
    ProgramRun run;
    std::string outPath = cwd + "\\zpaint-stdout.txt", errPath = cwd + "\\zpaint-stderr.txt";
    HANDLE out = InheritableFile(outPath), err = InheritableFile(errPath);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    std::wstring command = WidePath("\"" + ProgramDir() + "\\zpaint.exe\" " + arguments);
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, WidePath(cwd).c_str(), &si,
                                  &pi);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        run.err = "could not start zpaint.exe";
        return run;
    }
    if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        run.err = "zpaint.exe did not finish within two minutes";
    }
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    run.out = WithoutCarriageReturns(ReadAll(outPath));
    run.err += WithoutCarriageReturns(ReadAll(errPath));
    return run;
}

std::string Quote(const std::string &s) { return "\"" + s + "\""; }

// ---- Reference pictures ----------------------------------------------------

// Names of every script in the cases folder, sorted.
std::vector<std::string> Scripts()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((CasesDir() + "\\*.zp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        name.resize(name.size() - 3);
        names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

std::string PictureOf(const std::string &script) { return CasesDir() + "\\" + script + ".png"; }

// The scripts that have their reference picture.
std::vector<std::string> ReferenceCases()
{
    std::vector<std::string> names;
    for (const std::string &name : Scripts())
        if (Exists(PictureOf(name))) names.push_back(name);
    return names;
}

class ReferencePicture : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferencePicture, MatchesWithinTolerance)
{
    const std::string name = GetParam();
    const std::string script = CasesDir() + "\\" + name + ".zp", reference = PictureOf(name);
    const std::string output = OutputDir() + "\\" + name + ".png";
    DeleteFileA(output.c_str());
    ProgramRun run = RunZpaint(Quote(script) + " -o " + Quote(output), OutputDir());
    ASSERT_EQ(run.exitCode, 0u) << run.err;

    Picture expected, actual;
    std::string error;
    ASSERT_TRUE(LoadPng(reference, expected, error)) << error;
    ASSERT_TRUE(LoadPng(output, actual, error)) << error;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);

    PictureDifference difference = ComparePictures(expected, actual, kTolerance);
    if (difference.beyond) {
        std::vector<uint8_t> png;
        std::string diffPath = output + ".diff.png";
        ASSERT_TRUE(EncodePng(difference.picture, png));
        ASSERT_TRUE(WriteFileWhole(diffPath, png, error)) << error;
        FAIL() << difference.beyond << " pixels differ from " << reference << " by more than " << kTolerance
               << " (largest difference " << difference.worst << "); rendered " << output
               << ", difference picture " << diffPath;
    }
    // Exactly: the tolerance is for the reference, not between builds.
    uint32_t sum = GoldenHash(&actual.width, sizeof actual.width);
    sum = GoldenHash(&actual.height, sizeof actual.height, sum);
    sum = GoldenHash(actual.rgb.data(), actual.rgb.size(), sum);
    EXPECT_EQ(GoldenSumProblem("picture", name, sum), "");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ReferencePicture, ::testing::ValuesIn(ReferenceCases()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string n = info.param;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(ZpaintReferences, EveryScriptHasItsPicture)
{
    // A script without its reference would silently test nothing.
    const std::vector<std::string> scripts = Scripts();
    EXPECT_GE(scripts.size(), 1u) << "no scripts found in " << CasesDir();
    for (const std::string &name : scripts) EXPECT_TRUE(Exists(PictureOf(name))) << name << ".zp has no picture";
}

// ---- The built-in demo -------------------------------------------------------

TEST(ZpaintDemo, WithoutAScriptWritesDemoPng)
{
    std::string dir = OutputDir() + "\\demo";
    CreateDirectoryA(dir.c_str(), nullptr);
    DeleteFileA((dir + "\\demo.png").c_str());
    ProgramRun run = RunZpaint("", dir);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    Picture demo;
    std::string error;
    ASSERT_TRUE(LoadPng(dir + "\\demo.png", demo, error)) << error;
    // Something was painted: the picture is not one flat colour.
    bool varied = false;
    for (size_t i = 3; i < demo.rgb.size() && !varied; ++i) varied = demo.rgb[i] != demo.rgb[i % 3];
    EXPECT_TRUE(varied);
}

// ---- What zpaint prints -------------------------------------------------------

TEST(ZpaintTrace, PrintsEachCallbackWithItsRectangleAndThePickedColors)
{
    const std::string dir = OutputDir();
    WriteAll(dir + "\\trace.zp", "canvas 20 20 background #102030\n"
                                 "set brush color=#ff0000 tipSize=7 solid=1\n"
                                 "moveto 5 5\n"
                                 "pick 5 5\n"
                                 "pick 19 19\n");
    ProgramRun run = RunZpaint("--trace trace.zp -o trace.png", dir);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // One dab of tipSize 7 at (5, 5): the box (2, 2, 9, 9), before then after.
    const char *expected[] = {"trace: line 3: before bitmap (2, 2, 9, 9)\n", "trace: line 3: after bitmap (2, 2, 9, 9)\n",
                              "pick 5 5: #ff0000\n", "pick 19 19: #102030\n", "trace: tracked objects left: 0 (GDI 0)\n"};
    size_t at = 0;
    for (const char *line : expected) {
        size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "in:\n" << run.out;
        at = found + 1;
    }
}

// ---- Script errors -------------------------------------------------------------

struct ErrorCase {
    const char *name;
    const char *script;
    int line;           // the line the message must name
    const char *saying; // a part of the message
};

const ErrorCase kErrors[] = {
    {"unknown statement", "canvas 10 10\nfrobnicate 1 2\n", 2, "unknown statement 'frobnicate'"},
    {"missing argument", "canvas 10 10\nmoveto 5\n", 2, "moveto: missing <y>"},
    {"mistyped colour", "canvas 10 10 background #12345\n", 1, "bad colour '#12345'"},
    {"unknown field", "set brush colour=#ff0000\n", 1, "'colour' is not a field of brush"},
    {"field value of the wrong kind", "set fill transparency=#ffffff\n", 1, "transparency takes a number"},
    {"unterminated string", "set text text=\"open\n", 1, "unterminated string"},
    {"export status by name", "canvas 10 10\n\n# comment\nzoom 0\n", 4,
     "V_PntSetTransformation returned PNT_ERR_INVALID_PARAMETER (-13) at line 4"},
    {"refused property record", "canvas 10 10\nset brush tipSize=0\n", 2,
     "V_PntSetProperty returned PNT_FAILURE (0) at line 2"},
    {"gesture before any canvas", "moveto 1 1\n", 1, "no canvas yet"},
    {"missing tip bitmap file", "set brush tipKind=bitmap tipBitmap=no-such-tip.png\n", 1, "cannot open"},
    {"expected status not returned", "canvas 10 10\nexpect PNT_ERR_INVALID_PARAMETER zoom 100\n", 2,
     "expected PNT_ERR_INVALID_PARAMETER (-13)"},
    // The mistake is found before the first line paints or saves.
    {"late mistake stops an early save", "canvas 10 10\nsave\nset brush tipSize=\n", 3, "no value after"},
    // A run-time failure after a save: the saved picture is not written either.
    {"failure after a save writes nothing", "canvas 10 10\nsave\nzoom 0\n", 3, "PNT_ERR_INVALID_PARAMETER"},
    // A refused record names the field the library refuses and its range,
    // found among the fields the line sets.
    {"refused field and its range", "canvas 10 10\nset brush tipSize=500\n", 2, "tipSize 500 is outside 1..200"},
    {"refused field among several", "canvas 10 10\nset brush color=#ff0000 spacing=5 density=0\n", 2,
     "density 0 is outside 1..100"},
    {"refused transparency", "canvas 10 10\nset fill transparency=256\n", 2, "transparency 256 is outside 0..255"},
    // A parameter error says which argument was wrong and why.
    {"zoom out of range", "canvas 10 10\nzoom 20000\n", 2, "zoom 20000 is outside 1..10000"},
    {"unknown alpha mode", "canvas 10 10 bits 32\nalpha straight\n", 2, "expected premultiplied or ignored"},
    {"seed outside the target", "canvas 100 80\nfill 500 500\n", 2, "seed (500, 500) lies outside the 100 x 80 target"},
    {"zoomed seed outside the target", "canvas 100 80\nzoom 200\nwand surface 300 20\n", 3,
     "seed (300, 20) (target pixel (150, 10)) lies outside the 100 x 80 target"},
    {"pick outside the DC extents", "canvas 100 80\ntarget dc\nextents 10 10 50 50\npick 5 5\n", 4,
     "point (5, 5) lies outside the DC extents (10, 10, 50, 50)"},
    // A failed gesture says what was missing and what to do.
    {"text before any font", "canvas 40 20\nset text text=\"Hi\"\ntext 0 0 40 20\n", 3,
     "no font is set: set one first"},
    {"polygon of three points", "canvas 40 40\ndraw polygon 1 1 30 1 15 30\n", 2,
     "3 points are too few: a polygon takes at least 4"},
    {"line of equal ends", "canvas 40 40\ndraw line 5 6 5 6\n", 2, "both ends are (5, 6): give the line two"},
    {"replace a colour not in the picture", "canvas 40 40 background #ffffff\nreplace #ff0000\n", 2,
     "no pixel of the picture has the colour #ff0000"},
    // Files are checked before the first line runs.
    {"missing file on a late line", "canvas 10 10\nsave\nset brush tipBitmap=no-such-tip.png\n", 3,
     "tipBitmap: cannot open"},
    {"save into a missing folder", "canvas 10 10\nmoveto 1 1\nsave no-such-folder/out.png\n", 3,
     "there is no folder 'no-such-folder'"},
};

class ScriptMistake : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptMistake, FailsWithFileAndLineAndWritesNoPicture)
{
    const ErrorCase &c = GetParam();
    const std::string dir = OutputDir();
    const std::string script = dir + "\\error.zp", picture = dir + "\\error.png";
    WriteAll(script, c.script);
    DeleteFileA(picture.c_str());
    ProgramRun run = RunZpaint("error.zp -o error.png", dir);
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_NE(run.err.find("error.zp:" + std::to_string(c.line) + ":"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.saying), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(picture)) << "a failed script wrote " << picture;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptMistake, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<ErrorCase> &info) {
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(ZpaintSave, LargePictureSaysItUsesFastCompression)
{
    const std::string dir = OutputDir();
    WriteAll(dir + "\\large.zp", "canvas 2100 2100 background #336699\n");
    ProgramRun run = RunZpaint("large.zp -o large.png", dir);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("zpaint: encoding large.png (2100 x 2100) with fast PNG compression"), std::string::npos)
        << run.out;
    Picture picture;
    std::string error;
    ASSERT_TRUE(LoadPng(dir + "\\large.png", picture, error)) << error;
    EXPECT_EQ(picture.width, 2100);
    EXPECT_EQ(picture.rgb[0], 0x33);
}

// Any file name the file system holds: the command line, the script, the
// picture it saves (one in a folder the script names).
TEST(ZpaintCommandLine, WideCharacterFileNames)
{
    const std::string dir = OutputDir(), name = "bild-\xC3\xBC-\xE6\xBC\xA2\xE5\xAD\x97";  // bild-ü-漢字
    CreateDirectoryW(WidePath(dir + "\\" + name).c_str(), nullptr);
    FILE *f = OpenFile(dir + "\\" + name + ".zp", L"wb");
    ASSERT_NE(f, nullptr);
    std::fputs(("canvas 8 8 background #336699\nsave\nsave " + name + "/inner.png\n").c_str(), f);
    std::fclose(f);
    DeleteFileW(WidePath(dir + "\\" + name + ".png").c_str());
    ProgramRun run = RunZpaint(Quote(name + ".zp") + " -o " + Quote(name + ".png"), dir);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    for (const std::string &written : {dir + "\\" + name + ".png", dir + "\\" + name + "\\inner.png"}) {
        Picture picture;
        std::string error;
        ASSERT_TRUE(LoadPicture(written, picture, error)) << error;
        EXPECT_EQ(picture.width, 8);
        EXPECT_EQ(picture.rgb[2], 0x99);
    }
}

TEST(ZpaintCommandLine, UnreadableScriptExitsWithTwo)
{
    ProgramRun run = RunZpaint("no-such-script.zp", OutputDir());
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_NE(run.err.find("cannot read 'no-such-script.zp'"), std::string::npos) << run.err;
}

// ---- Picture files (Image.h) -----------------------------------------------------

// A BMP written under a wide name reads back as written, both here and
// through GDI's own reader (LoadImageW), an odd width testing the row padding.
TEST(PictureFiles, BmpWrittenUnderAWideNameReadsBackThroughGdi)
{
    const std::string path = OutputDir() + "\\farbe-\xC3\xBC-\xE6\xBC\xA2.bmp";
    Picture written = PicturePattern(13, 7);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodeBmp(written, bytes));
    ASSERT_TRUE(WriteFileWhole(path, bytes, error)) << error;
    Picture read;
    ASSERT_TRUE(LoadPicture(path, read, error)) << error;
    EXPECT_EQ(read.width, written.width);
    EXPECT_EQ(read.height, written.height);
    EXPECT_EQ(read.rgb, written.rgb);

    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(nullptr, WidePath(path).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO info = TopDownDibInfo(written.width, written.height, 32);
    std::vector<BYTE> bgrx(static_cast<size_t>(written.width) * written.height * 4);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, written.height, bgrx.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    ASSERT_EQ(rows, written.height);
    Picture gdi = PictureFromRows(bgrx.data(), written.width * 4, written.width, written.height, 32, nullptr, 0);
    EXPECT_EQ(gdi.rgb, written.rgb);
}

TEST(PictureFiles, AFileThatIsNoPictureIsRefusedAndLeftAlone)
{
    const std::string path = OutputDir() + "\\notes.txt", text = "not a picture\n";
    WriteAll(path, text);
    Picture picture;
    std::string error;
    EXPECT_FALSE(LoadPicture(path, picture, error));
    EXPECT_NE(error.find("is neither a PNG nor a BMP picture"), std::string::npos) << error;
    EXPECT_FALSE(LoadPng(path, picture, error));
    EXPECT_EQ(ReadAll(path), text);
}

} // namespace
