// SPDX-License-Identifier: MIT

#include "CommandLine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QuoteName.h"

// Turns the arguments of buildhtml into a CommandLine, and holds the help text. ParseCommandLine
// walks the arguments once: long names are first resolved by LongNameFor, then long and short
// forms meet in TakeValue and TakeFlag, which fill the same fields. Help, a version request or an
// error ends the walk at once, so the first of them on the line decides. Rules about how options
// combine are checked only after the walk, because options and FILEs may come in any order. On
// Error the CommandLine may be partly filled, and the error string holds the message.
const char kUsage[] =
    "Usage: buildhtml [OPTION]... FILE...\n"
    "Write a syntax-highlighted HTML page of each C or C++ source FILE beside it,\n"
    "named FILE.htm. A page takes its colours from mystyles.css in its own folder;\n"
    "where there is none, the default one is written there.\n"
    "With FILE -, read standard input and write its page to standard output (or at\n"
    "the PAGE of -o).\n"
    "\n"
    "  -r, --recursive        convert every C or C++ source below a folder FILE\n"
    "                         (by extension, any case: .c .cc .cp .cpp .cxx .c++\n"
    "                         .h .hh .hp .hpp .hxx .h++ .inl .ipp .tcc .tpp);\n"
    "                         links to folders are not followed\n"
    "  -d, --output-dir=DIR   write the pages under DIR, at each source's path\n"
    "                         relative to the current folder (or to its folder\n"
    "                         FILE; a source outside the current folder under\n"
    "                         DIR at its absolute path), making folders as needed\n"
    "  -o, --output=PAGE      write the page of the one FILE at PAGE (- for standard\n"
    "                         output)\n"
    "  -u, --update           skip a source whose page is newer than it\n"
    "      --index            also write index.htm, linking every page, at the top\n"
    "                         of the output (with -r or -d)\n"
    "  -j, --jobs=N           convert N sources at once, 1 to 1024 (default: one\n"
    "                         per core)\n"
    "      --no-stylesheet    write no mystyles.css\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "  --                     take every later argument as a FILE, even one\n"
    "                         starting with - or ending in .htm\n"
    "\n"
    "Pages (names ending in .htm), mystyles.css and temporary files the program\n"
    "left are not taken as sources unless named after --, so buildhtml * can be\n"
    "run again.\n"
    "A page is written under a temporary name beside it and renamed into place once\n"
    "it is whole, so an older page stays as it was when anything fails.\n"
    "\n"
    "Exit status: 0 when every page was written, 1 when any FILE failed,\n"
    "2 for a wrong command line.\n";

namespace {

// The options that take a value, by their short and long names.
struct ValueOption {
    // The letter TakeValue switches on, so that "--jobs=4" and "-j4" are checked by the same code.
    char shortName;
    const char* longName;
};
// An option added here also needs its long name in kLongNames, its letter in the "djo" test of
// ParseCommandLine and a case in TakeValue, whose default reads the value as a number of jobs.
constexpr ValueOption kValueOptions[] = {{'d', "output-dir"}, {'o', "output"}, {'j', "jobs"}};

// Every long option's name.
constexpr const char* kLongNames[] = {"recursive", "output-dir", "output",        "update",
                                      "index",     "jobs",       "no-stylesheet", "stylesheet",
                                      "help",      "version"};

// The long option a name given stands for: its own, or the one option whose
// name it is the start of, as "--rec" stands for "--recursive". "" when there is
// none, or when it starts several, which then go to *several.
std::string LongNameFor(const std::string& given, std::string* several) {
    // A whole name wins before starts are tried: "output" is also the start of "output-dir", so
    // "--output" would otherwise be ambiguous.
    for (const char* name : kLongNames) {
        if (given == name) return given;
    }
    std::vector<std::string> starts;
    for (const char* name : kLongNames) {
        // An empty name, as in "--=x", would match every option over zero characters; kept out
        // here, it ends as an unknown option and not as an ambiguous one.
        if (!given.empty() && std::strncmp(name, given.c_str(), given.size()) == 0)
            starts.push_back(name);
    }
    if (starts.size() == 1) return starts[0];
    // For "--out" this builds "--output-dir, --output", in the order of kLongNames.
    for (const std::string& name : starts) *several += (several->empty() ? "--" : ", --") + name;
    return "";
}

// Stores the value of option d, o or j; on a value it refuses, sets *error and returns false. An
// option given twice keeps its last value.
bool TakeValue(char name, const std::string& value, CommandLine* line, std::string* error) {
    switch (name) {
        case 'd':
            line->outputFolder = value;
            // The comma expression sets the message and then yields false, so an empty value both
            // fails and says why.
            return !value.empty() ||
                   (*error = "option -d needs a folder, not an empty name", false);
        case 'o':
            line->outputPage = value;
            return !value.empty() || (*error = "option -o needs a page, not an empty name", false);
        default: {  // 'j'
            char* end = nullptr;
            // A number too large for long comes back as LONG_MAX, which the upper limit below
            // refuses; "4x" is refused because end stops at the x.
            long jobs = std::strtol(value.c_str(), &end, 10);
            // Digits only: strtol would also take leading blanks and a sign.
            if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) ||
                *end != '\0' || jobs < 1 || jobs > 1024) {
                *error = "invalid number of jobs: " + QuoteName(value) + " (1 to 1024)";
                return false;
            }
            // The cast loses nothing, as jobs is between 1 and 1024 here.
            line->jobs = static_cast<int>(jobs);
            return true;
        }
    }
}

// A flag by its short name; false when there is none of that name.
bool TakeFlag(char name, CommandLine* line) {
    switch (name) {
        case 'r':
            line->recursive = true;
            return true;
        case 'u':
            line->update = true;
            return true;
        default:
            return false;
    }
}

}  // namespace

CommandLineAction ParseCommandLine(int argc, const char* const* argv, CommandLine* line,
                                   std::string* error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is shorter than two characters and so counts as a source, standing for
        // standard input.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // Each source records whether it came after "--", since names given there are exempt
            // from the skipping of pages and stylesheets.
            line->sources.push_back({arg, optionsEnded});
            continue;
        }
        if (arg == "--") {
            // A second "--" is taken as a FILE by the test above.
            optionsEnded = true;
            continue;
        }
        if (arg.compare(0, 2, "--") == 0) {  // a long option, "--name" or "--name=value"
            // For "--jobs=4" the sign is at 6, so the name is the 4 characters from 2, "jobs".
            size_t equals = arg.find('=');
            std::string given =
                arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            std::string several;
            std::string name = LongNameFor(given, &several);
            if (!several.empty()) {
                *error = "option --" + QuoteName(given) + " is ambiguous: " + several;
                return CommandLineAction::Error;
            }
            const ValueOption* valued = nullptr;
            for (const ValueOption& v : kValueOptions) {
                if (name == v.longName) valued = &v;
            }
            if (valued) {
                std::string value;
                if (equals != std::string::npos) {
                    // Only the first equals sign divides, so a value may hold others; "--output="
                    // gives an empty value, which TakeValue refuses.
                    value = arg.substr(equals + 1);
                } else if (i + 1 < argc) {
                    // The next argument is taken whatever it looks like, even "--" or another
                    // option, and the increment keeps the loop from reading it again.
                    value = argv[++i];
                } else {
                    *error = "option --" + name + " needs a value";
                    return CommandLineAction::Error;
                }
                if (!TakeValue(valued->shortName, value, line, error))
                    return CommandLineAction::Error;
                continue;
            }
            if (equals == std::string::npos) {
                if (name == "help") return CommandLineAction::Help;
                if (name == "version") return CommandLineAction::Version;
                // TakeFlag returns true for this letter, so the test sets the flag and moves on to
                // the next argument.
                if (name == "recursive" && TakeFlag('r', line)) continue;
                if (name == "update" && TakeFlag('u', line)) continue;
                if (name == "index") {
                    line->index = true;
                    continue;
                }
                if (name == "no-stylesheet") {
                    line->stylesheet = false;
                    continue;
                }
                if (name == "stylesheet") continue;  // the default now; still taken
            } else if (!name.empty()) {
                *error = "option --" + name + " takes no value";
                return CommandLineAction::Error;
            }
            *error = "unknown option: " + QuoteName(arg);
            return CommandLineAction::Error;
        }
        // Short options, which may stand together: "-ru", "-j4", "-dsite".
        for (size_t k = 1; k < arg.size(); ++k) {
            char name = arg[k];
            if (name == 'h') return CommandLineAction::Help;
            if (TakeFlag(name, line)) continue;
            // strchr would also find the terminating NUL, but arg was made from a C string and
            // holds none.
            if (std::strchr("djo", name)) {
                std::string value;
                if (k + 1 < arg.size()) {
                    // The rest of the word is the value, so "-ruj4" sets both flags and then 4
                    // jobs, while "-d=site" names the folder "=site".
                    value = arg.substr(k + 1);
                } else if (i + 1 < argc) {
                    value = argv[++i];
                } else {
                    *error = std::string("option -") + name + " needs a value";
                    return CommandLineAction::Error;
                }
                if (!TakeValue(name, value, line, error)) return CommandLineAction::Error;
                // The value used up the word; this leaves only the loop over its letters.
                break;
            }
            // "-" among short options would read as "--": the whole word is named.
            *error = "unknown option: " +
                     QuoteName(k == 1 || name == '-' ? arg : "-" + std::string(1, name));
            return CommandLineAction::Error;
        }
    }
    if (line->sources.empty()) {
        *error = "no FILE given";
        return CommandLineAction::Error;
    }
    // An empty page name was refused by TakeValue, so a non-empty one is a sure sign that -o was
    // given.
    if (!line->outputPage.empty() &&
        (line->sources.size() != 1 || line->recursive || !line->outputFolder.empty())) {
        *error = "-o writes the page of one FILE: give one, without -r or -d";
        return CommandLineAction::Error;
    }
    int standardInputs = 0;
    // A "-" after "--" is counted too, as only the path is compared.
    for (const SourceArgument& source : line->sources) standardInputs += source.path == "-";
    if (standardInputs > 1) {
        *error = "standard input (-) can be read only once";
        return CommandLineAction::Error;
    }
    if (!line->outputFolder.empty()) {
        for (const SourceArgument& source : line->sources) {
            if (source.path == "-") {
                *error = "the page of standard input has no place under -d: use -o PAGE";
                return CommandLineAction::Error;
            }
        }
    }
    if (line->index && !line->recursive && line->outputFolder.empty()) {
        *error = "--index goes with -r or -d";
        return CommandLineAction::Error;
    }
    // There is at least one source here, so equal counts mean that standard input is the only one,
    // as in "-r --index -"; with a folder beside it the counts are 1 and 2, and the index is
    // allowed.
    if (line->index && standardInputs == static_cast<int>(line->sources.size())) {
        *error = "--index links the pages of FILEs, and standard input (-) is none";
        return CommandLineAction::Error;
    }
    return CommandLineAction::Run;
}
