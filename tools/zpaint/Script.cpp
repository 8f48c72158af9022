/*
 * Takes script text through two passes over the same statement code. LoadScript splits and checks
 * each line with no host attached, keeping the good ones; RunScript then repeats the kept lines
 * against a real host. RunScript expects a script for which LoadScript returned true, because
 * rejected lines are not stored.
 */
#include "Script.h"

#include "Args.h"
#include "Host.h"
#include "Statements.h"

namespace {

// Lines past this many errors are still checked but no longer reported.
const size_t kMaxReportedErrors = 20;

std::string Where(const Script &script, int line) { return script.name + ":" + std::to_string(line) + ": "; }

} // namespace

bool LoadScript(const std::string &text, const std::string &name, const std::string &defaultPicture,
                const std::string &scriptDir, Script &script, std::vector<std::string> &errors)
{
    // The script is reset, but errors is only appended to, so the caller must pass it in empty or
    // the result is false.
    script = Script{};
    script.name = name;
    size_t start = 0;
    // A UTF-8 byte order mark is not part of the first statement.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    RunContext check;
    check.defaultPicture = defaultPicture;
    check.scriptDir = scriptDir;
    // The <= lets empty text and the part after a final newline through as one blank line, which
    // is then skipped. Blank lines are counted too, so numbers match the text.
    for (int number = 1; start <= text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ScriptLine parsed{number, {}};
        std::string error;
        try {
            if (!Tokenize(line, parsed.tokens, error)) Fail(error);
            if (parsed.tokens.empty()) continue;
            RunStatement(check, parsed.tokens);
        } catch (const ScriptError &e) {
            if (errors.size() < kMaxReportedErrors) errors.push_back(Where(script, number) + e.message);
            continue;
        }
        // Must come before the move on the next line, which empties the tokens.
        script.saves = script.saves || IsSaveStatement(parsed.tokens);
        script.lines.push_back(std::move(parsed));
    }
    return errors.empty();
}

bool RunScript(const Script &script, Host &host, const std::string &defaultPicture, std::string &error)
{
    RunContext run;
    run.host = &host;
    run.defaultPicture = defaultPicture;
    // Declared outside the try so that the handler can name the line that failed.
    int line = 0;
    try {
        for (const ScriptLine &l : script.lines) {
            line = l.number;
            host.SetLine(line);
            RunStatement(run, l.tokens);
        }
        if (!script.saves) {
            ++line;
            host.SetLine(line);
            host.Save(defaultPicture, false);
        }
    } catch (const ScriptError &e) {
        error = Where(script, line) + e.message;
        return false;
    }
    return true;
}
