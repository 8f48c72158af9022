// zpaint — replays a paint script through the Zarpaint exports, the way an
// editor drives the library, and writes the result as PNG.
//
//   zpaint [--trace] [script.zp] [-o picture.png]
//
// Without a script it runs the built-in demo and writes demo.png. Every
// line is checked before the first one runs; any error names the file and
// line, and no picture is written. Exit status: 0 success, 1 script error,
// 2 bad command line or unreadable script.
#include "Host.h"
#include "Image.h"
#include "Script.h"

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: zpaint [--trace] [script.zp] [-o picture.png]\n"
                      "       zpaint --demo-script   (prints the built-in demo script)\n";

bool ReadText(const std::string &path, std::string &text)
{
    FILE *f = OpenFile(path, L"rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

size_t LastSeparator(const std::string &path) { return path.find_last_of("/\\"); }

std::string Folder(const std::string &path)
{
    size_t slash = LastSeparator(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "dir/brush.zp" -> "brush.png", written in the current folder so that a
// script's own folder (with its reference pictures) is never overwritten.
std::string DefaultPicture(const std::string &script)
{
    size_t slash = LastSeparator(script);
    std::string base = slash == std::string::npos ? script : script.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base + ".png";
}

// The command line as UTF-8 words, so that any file name reaches the
// wide-character file calls whole.
std::vector<std::string> Arguments()
{
    std::vector<std::string> words;
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return words;
    for (int i = 0; i < argc; ++i) words.push_back(Utf8Path(argv[i]));
    LocalFree(argv);
    return words;
}

} // namespace

int main()
{
    std::vector<std::string> argv = Arguments();
    int argc = static_cast<int>(argv.size());
    bool trace = false;
    std::string scriptPath, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--trace") {
            trace = true;
        } else if (arg == "-o") {
            if (++i >= argc) {
                std::fprintf(stderr, "zpaint: -o needs a file name\n%s", kUsage);
                return 2;
            }
            output = argv[i];
        } else if (arg == "--demo-script") {
            std::fputs(kDemoScript, stdout);
            return 0;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "zpaint: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (scriptPath.empty()) {
            scriptPath = arg;
        } else {
            std::fprintf(stderr, "zpaint: only one script at a time ('%s')\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }

    std::string text, name = "<demo>";
    if (scriptPath.empty()) {
        text = kDemoScript;
        if (output.empty()) output = "demo.png";
    } else {
        if (!ReadText(scriptPath, text)) {
            std::fprintf(stderr, "zpaint: cannot read '%s'\n", scriptPath.c_str());
            return 2;
        }
        name = scriptPath;
        if (output.empty()) output = DefaultPicture(scriptPath);
    }

    Script script;
    std::vector<std::string> errors;
    if (!LoadScript(text, name, output, Folder(scriptPath), script, errors)) {
        for (const std::string &e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }

    std::vector<PendingFile> pictures;
    {
        Host host(trace, Folder(scriptPath));
        std::string error;
        if (!host.Start(error)) {
            std::fprintf(stderr, "zpaint: %s\n", error.c_str());
            return 1;
        }
        if (!RunScript(script, host, output, error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        pictures = host.Pending();
        host.Stop();
    }

    // Only a script that ran to its end writes pictures.
    for (const PendingFile &p : pictures) {
        std::string error;
        if (!WriteFileWhole(p.path, p.png, error)) {
            std::fprintf(stderr, "zpaint: %s\n", error.c_str());
            return 1;
        }
        std::printf("zpaint: wrote %s (%d x %d)\n", p.path.c_str(), p.width, p.height);
    }
    return 0;
}
