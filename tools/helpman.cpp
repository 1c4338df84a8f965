// helpman: writes a manual page from what programs print for --help, so that the page and the
// help cannot say different things.
//   helpman page OUT SECTION VERSION PROGRAM [SEEALSO]
//       the page of one program: NAME, SYNOPSIS, DESCRIPTION, the lists of its help (OPTIONS
//       and the like), EXAMPLES, SEE ALSO
//   helpman tools OUT SECTION VERSION NAME SUMMARY PROGRAM...
//       one page for several tools: NAME and every tool's usage in SYNOPSIS, then a section for
//       each tool
// The help is read as its programs print it: "usage: " and the usage lines (further ones
// indented), one line of what the program does, then blocks separated by blank lines: a block
// whose first line ends in ':' and whose other lines are indented is a list of "TERM  text"
// items (a deeper indented line goes on the item before it); "Examples:" lists commands; any
// other block is a paragraph.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/options.h"
#include "tools/text_lines.h"

namespace {

// One block of a program's help.
struct Block {
    std::string heading;             // the list's heading without ':' ("" for a paragraph)
    std::vector<std::string> lines;  // the lines after the heading (a paragraph's own lines)
};

// A program's help taken apart.
struct Help {
    std::string name;                // the program's name
    std::vector<std::string> usage;  // the usage lines, each beginning with the name
    std::string summary;             // what the program does, one line
    std::vector<Block> blocks;       // paragraphs and lists, in their order
};

// The output of "PROGRAM --help", or false when it cannot be run or ends with another status.
bool RunHelp(const std::string& program, std::string* out) {
    std::string command = "'";
    for (char c : program) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "' --help";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
    return pclose(pipe) == 0;
}

// Takes a help text apart; false when it does not begin with a usage line and a summary.
bool ParseHelp(const std::string& text, Help* help) {
    const std::vector<std::string> lines = tools::TextLines(text);
    size_t i = 0;
    if (lines.empty() || lines[0].rfind("usage: ", 0) != 0) return false;
    help->usage.push_back(lines[i++].substr(7));
    while (i < lines.size() && lines[i].rfind("       ", 0) == 0) help->usage.push_back(lines[i++].substr(7));
    help->name = help->usage[0].substr(0, help->usage[0].find(' '));
    if (i >= lines.size() || lines[i].empty()) return false;
    help->summary = lines[i++];
    while (i < lines.size()) {
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        Block block;
        const std::string& first = lines[i];
        if (first.back() == ':' && first[0] != ' ' && i + 1 < lines.size() && lines[i + 1].rfind("  ", 0) == 0) {
            block.heading = first.substr(0, first.size() - 1);
            ++i;
        }
        while (i < lines.size() && !lines[i].empty()) block.lines.push_back(lines[i++]);
        help->blocks.push_back(block);
    }
    return true;
}

// Text as roff shows it literally: backslashes and minus signs escaped.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// A line of running text: one that would begin with a control character is guarded.
std::string TextLine(const std::string& text) {
    std::string line = Escape(text);
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line = "\\&" + line;
    return line;
}

// A list item's term: an option in bold with its value in italics, a word of capitals (an
// argument) in italics, anything else (a command) in bold.
std::string Term(const std::string& term) {
    if (term[0] == '-') {
        const size_t eq = term.find('=');
        if (eq == std::string::npos) return "\\fB" + Escape(term) + "\\fR";
        return "\\fB" + Escape(term.substr(0, eq)) + "\\fR=\\fI" + Escape(term.substr(eq + 1)) + "\\fR";
    }
    bool capitals = false;
    for (char c : term) capitals = capitals || (c >= 'A' && c <= 'Z');
    return (capitals ? "\\fI" : "\\fB") + Escape(term) + "\\fR";
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void WriteSynopsis(std::FILE* out, const Help& help) {
    for (const std::string& u : help.usage) {
        const size_t space = u.find(' ');
        std::fprintf(out, "\\fB%s\\fR%s\n.br\n", Escape(u.substr(0, space)).c_str(),
                     space == std::string::npos ? "" : Escape(u.substr(space)).c_str());
    }
}

void WriteParagraph(std::FILE* out, const Block& block) {
    std::fprintf(out, ".PP\n");
    for (const std::string& line : block.lines) std::fprintf(out, "%s\n", TextLine(Trim(line)).c_str());
}

void WriteExamples(std::FILE* out, const Block& block) {
    std::fprintf(out, ".PP\n.RS\n.nf\n");
    for (const std::string& line : block.lines) std::fprintf(out, "%s\n", TextLine(Trim(line)).c_str());
    std::fprintf(out, ".fi\n.RE\n");
}

// A list: each item as a tagged paragraph.
void WriteList(std::FILE* out, const Block& block) {
    for (const std::string& line : block.lines) {
        const size_t start = line.find_first_not_of(' ');
        const size_t gap = line.find("  ", start);
        if (start <= 2 && start != std::string::npos) {
            const std::string term = gap == std::string::npos ? line.substr(start) : line.substr(start, gap - start);
            std::fprintf(out, ".TP\n%s\n", Term(term).c_str());
            if (gap != std::string::npos) std::fprintf(out, "%s\n", TextLine(Trim(line.substr(gap))).c_str());
        } else {
            std::fprintf(out, "%s\n", TextLine(Trim(line)).c_str());
        }
    }
}

bool IsOptionList(const Block& b) { return b.heading.rfind("Options", 0) == 0 || b.heading.rfind("Switches", 0) == 0; }

std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

void WriteHeader(std::FILE* out, const std::string& name, const std::string& section, const std::string& version,
                 const std::string& summary) {
    std::fprintf(out, ".TH %s %s \"\" \"rufo %s\" \"Rufo\"\n", Upper(name).c_str(), section.c_str(), version.c_str());
    std::fprintf(out, ".SH NAME\n%s \\- %s\n", Escape(name).c_str(), Escape(summary).c_str());
}

// The page of one program.
void WritePage(std::FILE* out, const Help& help, const std::string& section, const std::string& version,
               const std::string& seeAlso) {
    WriteHeader(out, help.name, section, version, help.summary);
    std::fprintf(out, ".SH SYNOPSIS\n");
    WriteSynopsis(out, help);
    std::fprintf(out, ".SH DESCRIPTION\n");
    int optionLists = 0;
    for (const Block& b : help.blocks) {
        if (b.heading.empty()) WriteParagraph(out, b);
        if (IsOptionList(b)) ++optionLists;
    }
    for (const Block& b : help.blocks) {
        if (b.heading.empty() || IsOptionList(b) || b.heading == "Examples") continue;
        std::fprintf(out, ".SH %s\n", Upper(b.heading).c_str());
        WriteList(out, b);
    }
    if (optionLists > 0) std::fprintf(out, ".SH OPTIONS\n");
    for (const Block& b : help.blocks) {
        if (!IsOptionList(b)) continue;
        if (optionLists > 1) std::fprintf(out, ".SS %s\n", Escape(b.heading).c_str());
        WriteList(out, b);
    }
    for (const Block& b : help.blocks) {
        if (b.heading != "Examples") continue;
        std::fprintf(out, ".SH EXAMPLES\n");
        WriteExamples(out, b);
    }
    if (!seeAlso.empty()) std::fprintf(out, ".SH SEE ALSO\n%s\n", Escape(seeAlso).c_str());
}

// One section of the tools' page: a tool's help.
void WriteToolSection(std::FILE* out, const Help& help) {
    std::fprintf(out, ".SH %s\n", Upper(Escape(help.name)).c_str());
    std::fprintf(out, ".PP\n%s\n", TextLine(help.summary).c_str());
    for (const Block& b : help.blocks) {
        if (b.heading.empty()) {
            WriteParagraph(out, b);
        } else if (b.heading == "Examples") {
            std::fprintf(out, ".SS Examples\n");
            WriteExamples(out, b);
        } else {
            std::fprintf(out, ".SS %s\n", Escape(b.heading).c_str());
            WriteList(out, b);
        }
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: helpman page OUT SECTION VERSION PROGRAM [SEEALSO]\n"
                 "       helpman tools OUT SECTION VERSION NAME SUMMARY PROGRAM...\n");
    return 2;
}

bool ReadHelp(const char* program, Help* help) {
    std::string text;
    if (!RunHelp(program, &text) || !ParseHelp(text, help)) {
        std::fprintf(stderr, "helpman: %s --help did not give a usage line and a summary\n", program);
        return false;
    }
    return true;
}

// What --help says.
const platform::ToolHelp helpmanHelp = {
    "helpman",
    "helpman page OUT SECTION VERSION PROGRAM [SEEALSO]\n"
    "helpman tools OUT SECTION VERSION NAME SUMMARY PROGRAM...",
    "Writes a manual page from what programs print for --help, for the build.",
    "Commands:\n"
    "  page   the page of one program, with SEEALSO as its SEE ALSO line\n"
    "  tools  one page NAME for several tools, with SUMMARY in its NAME line",
    "helpman page build/man/rufo2.6 6 1.0.0 build/bin/rufo2 'rufo1(6), mapedit(6)'",
};

}  // namespace

int main(int argc, char** argv) {
    platform::AnswerHelpAndVersion(argc, argv, helpmanHelp);
    if (argc < 6) return Usage();
    const std::string what = argv[1], section = argv[3], version = argv[4];
    std::vector<Help> helps;
    if (what == "page" && argc <= 7) {
        helps.resize(1);
        if (!ReadHelp(argv[5], &helps[0])) return 1;
    } else if (what == "tools" && argc >= 8) {
        for (int i = 7; i < argc; ++i) {
            helps.emplace_back();
            if (!ReadHelp(argv[i], &helps.back())) return 1;
        }
    } else {
        return Usage();
    }
    // The page is gathered in memory and written whole through the crash-safe writer.
    const std::string path = argv[2];
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (!out) {
        std::fprintf(stderr, "helpman: cannot write %s\n", path.c_str());
        return 2;
    }
    if (what == "page") {
        WritePage(out, helps[0], section, version, argc == 7 ? argv[6] : "");
    } else {
        WriteHeader(out, argv[5], section, version, argv[6]);
        std::fprintf(out, ".SH SYNOPSIS\n");
        for (const Help& h : helps) WriteSynopsis(out, h);
        for (const Help& h : helps) WriteToolSection(out, h);
    }
    const bool gathered = std::fclose(out) == 0;
    const int e = gathered ? platform::ReplaceFile(path.c_str(), reinterpret_cast<const uint8_t*>(text),
                                                   static_cast<long>(size))
                           : platform::ErrorDiskWrite;
    std::free(text);
    if (e != 0) {
        std::fprintf(stderr, "helpman: cannot write %s (%s)\n", path.c_str(), platform::WriteErrorText(e));
        return 2;
    }
    return 0;
}
