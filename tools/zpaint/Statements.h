// The statements of the zpaint language. Each statement reads its own
// arguments; the same code runs twice over a script: first without a host,
// which only checks every line (so a mistake on the last line stops the
// script before anything is painted), then with the host, which paints.
#ifndef ZPAINT_STATEMENTS_H
#define ZPAINT_STATEMENTS_H

#include "Lexer.h"

#include <string>
#include <vector>

class Host;

struct RunContext {
    Host *host = nullptr;       // null: check only
    std::string defaultPicture; // what `save` without a file name writes
    std::string scriptDir;      // where the files a script names are found
};

// Checks or runs one non-empty line; throws ScriptError.
void RunStatement(RunContext &context, const std::vector<Token> &tokens);

// True for a line that saves a picture (also inside `expect`).
bool IsSaveStatement(const std::vector<Token> &tokens);

#endif
