// Text from the tables is escaped for roff (backslashes, hyphens, a leading
// dot or quote); the hand-written sections are roff already.
#include "shell/manual.h"

#include <string_view>

#include "shell/command_table.h"
#include "shell/exit_report.h"
#include "shell/key_names.h"
#include "shell/modes.h"
#include "shell/usage.h"

namespace zelmor {
namespace {

std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string bold_words(std::string_view words, std::string_view arguments) {
  std::string out;
  for (size_t start = 0; start < words.size();) {
    size_t cut = words.find(", ", start);
    if (cut == std::string_view::npos) cut = words.size();
    if (!out.empty()) out += ", ";
    out += "\\fB" + roff(words.substr(start, cut - start)) + "\\fR";
    start = cut + 2;
  }
  if (!arguments.empty()) out += (out.empty() ? "\\fI" : " \\fI") + roff(arguments) + "\\fR";
  return out;
}

// An option as typed: each word bold, its argument in italics after "=" on
// a long word and after a space on a short one, as option_form spells it.
std::string option_roff(const OptionRow& option) {
  std::string out;
  for (const std::string_view word : each_word(option.words)) {
    if (!out.empty()) out += ", ";
    out += "\\fB" + roff(word) + "\\fR";
    if (*option.argument != '\0') {
      out += (word.starts_with("--") ? "=" : " ") + std::string("\\fI") + roff(option.argument) +
             "\\fR";
    }
  }
  return out;
}

constexpr const char* kDescription = R"(.SH DESCRIPTION
A Zelmor library is one executable file. It holds the program, a directory
of up to 100 entries and the stored texts themselves, one after another, so
the file can be copied, mailed or handed to anyone and it still carries its
texts.
.PP
Started without parameters, the library shows its catalogue: size, date,
name and description of each text, eleven to a page. Enter reads the
highlighted text page by page.
.PP
Given patterns, it stores every matching ordinary file (for example
\fB*.txt\fR) under its DOS name (8.3 form; a long name gets an alias such as
CHANGE~1.TXT; its real name is kept, and put into an empty description). Files whose names hold
\&.EXE, .COM, .BAT or IMAGE. are passed over, each named on standard error; a
run whose files are all passed over stores nothing and ends with status 0. A
pattern that matches nothing is named on standard error and the others are
still stored; the run then ends with status 3. A run that fails names the
file it failed on and every file after it as left out. A library holds at
most 2147483647 bytes behind its directory (sizes and places in it are
32\-bit): a text that would go past that ends the import with "error internal
file" (status 90) and says so on standard error. A parameter starting with
\fB\-\fR is an option; after
\fB\-\-\fR every parameter is a pattern, so \fBzelmor \-\- \-notes.txt\fR
stores \fI\-notes.txt\fR.
.PP
\fBexport\fR without entries asks "Export All Files?" and writes every stored
text into the current directory; any other answer shows the catalogue, where
Enter writes the highlighted text. The end of standard input answers no and
then leaves the catalogue, so \fBzelmor export </dev/null\fR writes nothing;
\fBexport \-\-all\fR writes every text without asking. With entry names or numbers it writes just
those, without asking, one line each ("Exporting NAME", or "NAME already on
disk" when it replaced a file), and ends with status 1 when an entry was not
found. A file of the same name is replaced unless \fB\-\-no\-clobber\fR is
given. Export only reads the library: it works on a read-only one. A file
is only written under a name the import could have stored (8.3, upper case);
any other stored name is written under its alias, BASE~N.EXT, and named on
standard error.
.PP
The reader keeps one marked page per text (Enter marks the page shown),
up to page 65535: Enter on a later page says so on the bottom row and keeps
the mark as it was.
.PP
Each text keeps its real name, the name of the file it was stored from,
byte for byte: the catalogue shows it where the description is empty or
the one the import made from it, \fB\-\-list\fR shows it, and
\fBexport \-\-long\-names\fR writes it back. An entry is named by, in
this order: its exact real name; its exact stored name (trailing blanks
ignored); its number in \fB\-\-list\fR; either name ignoring letter
case, when one entry alone has it. A name more entries than one answer to
names none of them: each is listed, with its number, and the status is 1.
\fB\-\-rename\fR \fIOLD NEW\fR stores a plain 8.3 \fINEW\fR upper\-cased
and keeps it as typed as the real name; any other \fINEW\fR (up to 255
bytes, no \fB/\fR) becomes the real name under a fresh alias. An export
writes the second of two entries of one name under a fresh alias
(NOTES~2.TXT) and its line says so.
.PP
The reader keeps for each text the encoding chosen with F3 and where it was
left. In a library the user cannot write these go to the user's own
reading\-state file (see FILES), by the text's checksum, so reading never
makes a run end with "changes not saved".
.PP
\fB\-f\fR \fIFILE\fR (\fB\-\-library=\fR\fIFILE\fR), before the mode, makes every
mode work on the library FILE instead of this one. FILE is read as data and
its program is never run: a library received as mode 0644 opens as it is,
and so does one built for another machine. Reading it needs read
permission, changing it write permission; the catalogue names it on its
second row. What is no library is refused before anything, status 1:
\(dqzelmor: FILE: not a Zelmor library (\fIREASON\fR)\(dq. \fBtemplate\fR then
writes an empty library of this program, and an import into FILE passes
FILE over. This program runs from a private copy only when it is a library
its user may write itself.
.PP
\fB\-f\fR \fIFILE\fR \fB\-\-upgrade\fR writes FILE anew with this program's
image, its directory and everything behind it byte for byte, in a new file
renamed over it as \fB\-\-compact\fR does, keeping its mode and owner; a
library that carries this program already is left alone ("already this
program", status 0). It is how a library moves to another machine.
.PP
A library given to an import is not stored: naming one ends the run with
"zelmor: FILE: is a library; open it with zelmor \-f FILE", status 64; one a
pattern finds is passed over with that line.
.PP
A library installed for everyone cannot be written by its users: run
\fBzelmor template mylib && ./mylib *.txt\fR to start one of your own.
)";

constexpr const char* kEnvironment = R"(.SH ENVIRONMENT
Every variable Zelmor reads, and those the terminal library (ncurses) reads
for it.
.TP
.B ZELMOR_SYNC
Set to 0, changes are not synced to the disk: faster, and unsafe on power
loss. By default (and set to 1) every change reaches the disk in order (the
journal before the library, the library before the journal is removed), so
a power cut leaves the library as it was before or after the change.
.TP
.B NO_COLOR
Set to anything, the screens are shown without colours.
.TP
.B TERM
The terminal type. Unset or \fBdumb\fR, or when standard input or output is
not a terminal, Zelmor runs in line mode: lines go out as they are written
and screens as plain rows. A type without a terminfo entry is replaced by
xterm\-256color, xterm or vt100, and said so on standard error. ncurses
reads it too.
.TP
.B LC_ALL\fR, \fBLC_CTYPE\fR, \fBLANG
The character set of the terminal: in a UTF\-8 locale names and texts are
shown in UTF\-8, else in the PC character set.
.TP
.B TMPDIR
Where a run copies its program to start it again, when the system refuses
to start it from memory (\fI/tmp\fR when unset or not an absolute path). The
copy is removed as soon as it runs.
.TP
.B ZELMOR_CONTAINER\fR, \fBZELMOR_CONTAINER_ID\fR, \fBZELMOR_IMAGE_COPY\fR, \fBZELMOR_TERMINAL_MODES
The hand\-over: a run sets them for the private copy of its program it
starts again from (the library's path, its device and inode, the temporary
copy's path, and for the full screen the terminal's modes as the run found
them, to be given back at the end). They are believed only by such a copy (a file in memory, or a
temporary copy that is the very file executing and holds the program
alone); every other run removes them and ignores them, so setting them by
hand neither redirects a run nor removes a file.
.TP
.B XDG_STATE_HOME\fR, \fBHOME
Where the reading\-state file lies: \fI$XDG_STATE_HOME/zelmor\fR, or
\fI~/.local/state/zelmor\fR when it is unset or not an absolute path.
.TP
.B TERMINFO\fR, \fBTERMINFO_DIRS
Read by ncurses: where it looks for terminal descriptions.
.TP
.B COLUMNS\fR, \fBLINES
Read by ncurses: when set, they stand for the terminal's own width and
height, and Zelmor judges the room for its 80x25 screen by them.
.TP
.B ESCDELAY
Read by ncurses: how many milliseconds it waits after Escape for the rest
of a key's sequence. Unset, Zelmor waits 25.
)";

constexpr const char* kFiles = R"(.SH FILES
.TP
.I LIBRARY
The library itself: the program image, a 5900\-byte directory and the stored
texts. \fBstrip\fR(1) destroys it.
.TP
.I .LIBRARY.zelmor\-journal.XXXXXX
Beside the library while a change is being made: the old size and
directory. The next run after a crash puts them back.
.TP
.I .LIBRARY.zelmor\-compact.XXXXXX
Beside the library while \fB\-\-compact\fR or \fB\-\-upgrade\fR writes it anew;
one a crash left is removed by the next run that changes the library.
.TP
.I .LIBRARY.zelmor\-compact.XXXXXX
Beside the library while \fB\-\-compact\fR writes its new file. One a killed
compaction left is removed by the next run that changes the library, when it
is a plain file of one link owned by the user running it.
.TP
.I .zelmor\-export\-XXXXXX.tmp\fR, \fI.zelmor\-template\-XXXXXX.tmp
In the current directory while \fBexport\fR or \fBtemplate\fR writes a file:
the new file before it takes its name. One a killed run left is removed by
the next export or template run, when it is a plain file of one link, owned
by the user running it and no longer in use.
.TP
.I ZELMOR.EXE
Written by \fBzelmor template\fR: an empty library.
.TP
.I $XDG_STATE_HOME/zelmor/reading\-state
The reading state of texts in libraries the user cannot write: one line a
text, \fICHECKSUM\fR TAB \fIOFFSET\fR TAB \fIENCODING\fR (none, utf\-8,
cp437 or latin\-1), at most 1000, the oldest dropped first. The directory is
made 0700, the file 0600, written anew and renamed over the old one. A
home that cannot be written keeps no state, and nothing is said.
)";

}  // namespace

std::string manual_page() {
  std::string page = ".TH ZELMOR 1 \"\" \"Zelmor " ZELMOR_VERSION "\" \"User Commands\"\n";
  page += ".SH NAME\nzelmor \\- a self\\-contained text library\n.SH SYNOPSIS\n";
  for (const CommandRow& row : kCommands) {
    if (*row.usage == '\0' && *row.words != '\0') continue;
    std::string line = ".B zelmor\n";
    std::string rest = row.words[0] != '\0' ? bold_words(row.usage, "") : "";
    if (*row.words == '\0' && *row.arguments != '\0') rest = "\\fI" + roff(row.arguments) + "\\fR";
    for (const OptionRow& option : row.options) rest += " [" + option_roff(option) + "]";
    if (*row.words != '\0' && *row.arguments != '\0') {
      rest += " \\fI" + roff(row.arguments) + "\\fR";
    }
    if (!rest.empty()) line += rest + "\n";
    page += line + ".br\n";
  }
  for (const OptionRow& option : kLeadingOptions) {
    page += ".B zelmor\n" + option_roff(option) + " ...\n.br\n";
  }
  page += kDescription;
  page += ".SH MODES AND OPTIONS\n";
  for (const CommandRow& row : kCommands) {
    page += ".TP\n";
    page += *row.words == '\0' && *row.arguments == '\0' ? std::string("(no parameters)")
                                                         : bold_words(row.words, row.arguments);
    page += "\n" + roff(row.summary) + ".\n";
    for (const OptionRow& option : row.options) {
      page += ".RS\n.TP\n" + option_roff(option) + "\n" + roff(option.summary) + ".\n.RE\n";
    }
  }
  for (const OptionRow& option : kLeadingOptions) {
    page += ".TP\n" + option_roff(option) + "\n" + roff(option.summary);
    for (const StatusRow& s : option.statuses) {
      page += "; " + roff(s.meaning) + ": status " + std::to_string(s.status);
    }
    page += ".\n";
  }
  page += ".PP\nOnly read the library, so a read\\-only file will do: " +
          roff(rows_using_the_library(LibraryUse::kReads)) +
          ".\nChange it: " + roff(rows_using_the_library(LibraryUse::kWrites)) + ".\n";
  page += ".SH KEYS\nIn the catalogue:\n.PD 0\n";
  for (const KeyHelpLine& line : catalogue_key_lines()) {
    page += ".TP 22\n.B " + roff(line.keys) + "\n" + roff(line.what) + "\n";
  }
  page += ".PD\n.PP\nIn the reader:\n.PD 0\n";
  for (const KeyHelpLine& line : reader_key_lines()) {
    page += ".TP 22\n.B " + roff(line.keys) + "\n" + roff(line.what) + "\n";
  }
  page += ".PD\n";
  page +=
      ".SH EXIT STATUS\nA run ends with \"Zelmor\" on standard output and, after a failure, one "
      "line that says what happened; its status is that line's code:\n";
  page += ".TP 6\n0\nno line: done.\n";
  for (const ReportRow& row : report_rows()) {
    if (row.code == ExitCode::kAcrossDrives) {
      page += ".TP 6\n4\n\"" + roff(row.text) +
              "\": no longer used (a library runs from any directory).\n";
      continue;
    }
    page += ".TP 6\n" + std::to_string(code_value(row.code)) + "\n\"" + roff(row.text) + "\".\n";
  }
  page +=
      ".TP 6\n101\\(en204\n\"file display DOS error # \\fIN\\fR\": a system error \\fIN\\fR "
      "met while showing a stored text.\n";
  page += ".TP 6\n" + std::to_string(kStatusMisused) +
          "\nan unknown option, an option with the wrong arguments, or an argument the mode "
          "does not take; the usage line follows on standard error.\n";
  page +=
      ".TP 6\n128+\\fIN\\fR\nthe run was told to stop by signal \\fIN\\fR (130 for Ctrl\\-C, "
      "143 for SIGTERM).\n";
  page += ".PP\nThe options that answer without the full screen end with their own statuses:\n";
  const CommandRow* previous = nullptr;
  for (const CommandRow& row : kCommands) {
    const std::vector<StatusRow> statuses = row_statuses(row);
    if (statuses.empty() || (previous && previous->mode == row.mode)) continue;
    previous = &row;
    page += ".TP\n" + bold_words(row.usage, "") + "\n";
    for (const StatusRow& s : statuses) {
      page += std::to_string(s.status) + " " + roff(s.meaning) + ".\n.br\n";
    }
  }
  page += kEnvironment;
  page += kFiles;
  page += ".SH SEE ALSO\n\\fBzelmor \\-\\-help\\fR; docs/USING.md in the source.\n";
  return page;
}

namespace {

// The word as the completion offers it: a long word that takes an
// argument with its "=" ("--wait="), so the argument follows at once.
std::string offered(std::string_view word, const char* argument) {
  const bool joins = *argument != '\0' && word.starts_with("--");
  return std::string(word) + (joins ? "=" : "");
}

}  // namespace

std::string bash_completion() {
  std::string options;
  std::string entry_words;
  const auto add = [](std::string& list, std::string_view word, const char* separator) {
    list += (list.empty() ? "" : separator) + std::string(word);
  };
  for (const CommandRow& row : kCommands) {
    for (const std::string_view word : each_word(row.words)) {
      add(options, word, " ");
      if (row.operands.kind == OperandKind::kEntry) add(entry_words, word, "|");
    }
  }
  // The leading options as the loop below steps over them: those that take
  // an argument, the one of them that names the library, and the rest.
  bool has_wait = false;
  std::string with_argument, library_words, joined_words, library_joined, plain_words;
  for (const OptionRow& option : kLeadingOptions) {
    for (const std::string_view word : each_word(option.words)) {
      add(options, offered(word, option.argument), " ");
      has_wait = has_wait || word == "--wait";
      if (*option.argument == '\0') {
        add(plain_words, word, "|");
        continue;
      }
      add(with_argument, word, "|");
      const bool names_library = option.apply == set_library_file;
      if (names_library) add(library_words, word, "|");
      if (!word.starts_with("--")) continue;
      add(joined_words, std::string(word) + "=*", "|");
      if (names_library) add(library_joined, std::string(word) + "=*", "|");
    }
  }
  std::string export_options;
  for (const OptionRow& option : mode_row(Mode::kExport).options) {
    for (const std::string_view word : each_word(option.words)) add(export_options, word, " ");
  }
  const std::string wait = has_wait ? "--wait=0 " : "";
  return "# bash completion for zelmor; `complete -F _zelmor mylib` adds a library of your own.\n"
         "# Made from the command table at build time; do not edit.\n"
         "#\n"
         "# Entry names, stored and real, are data from a library that may have come\n"
         "# from anyone: they are read line by line, compared with the typed word as\n"
         "# plain strings and handed back quoted (printf %q), never expanded as words;\n"
         "# file names from compgen are taken one a line, never split or matched as\n"
         "# patterns.\n"
         "\n"
         "# _zelmor_list LIBRARY [AS_DATA]: the library's entries, one line each\n"
         "# (--list=tsv). A library is a program: only one of the user's own, named\n"
         "# as the command, is run to list itself. Any other, and any named by -f,\n"
         "# is read as data by the installed zelmor (zelmor -f LIBRARY), never run.\n"
         "_zelmor_list() {\n"
         "  local library=$1 as_data=$2 installed\n"
         "  if [[ -z $as_data ]]; then\n"
         "    [[ $library == */* ]] || library=$(type -P -- \"$library\") || return 0\n"
         "    if [[ -f $library && -x $library && -O $library ]]; then\n"
         "      \"$library\" " +
         wait +
         "--list=tsv </dev/null 2>/dev/null\n"
         "      return\n"
         "    fi\n"
         "  fi\n"
         "  [[ -f $library ]] || return 0\n"
         "  installed=$(type -P zelmor) || return 0\n"
         "  \"$installed\" " +
         wait +
         "-f \"$library\" --list=tsv </dev/null 2>/dev/null\n"
         "}\n"
         "\n"
         "_zelmor() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} i=1 at word= library=${COMP_WORDS[0]} as_data=\n"
         "  # The leading options (an argument after a space or an \"=\", which bash may\n"
         "  # make a word of its own); the one that names a library read as data.\n"
         "  while ((i < COMP_CWORD)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      " +
         with_argument +
         ")\n"
         "        at=$((i + 1))\n"
         "        [[ ${COMP_WORDS[at]} == = ]] && at=$((at + 1))\n"
         "        if ((at >= COMP_CWORD)); then\n"
         "          case ${COMP_WORDS[i]} in\n"
         "            " +
         library_words +
         ") mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
         "            *) COMPREPLY=() ;;\n"
         "          esac\n"
         "          return\n"
         "        fi\n"
         "        case ${COMP_WORDS[i]} in " +
         library_words +
         ") library=${COMP_WORDS[at]} as_data=1 ;; esac\n"
         "        i=$((at + 1)) ;;\n"
         "      " +
         joined_words +
         ")\n"
         "        case ${COMP_WORDS[i]} in " +
         library_joined +
         ") library=${COMP_WORDS[i]#*=} as_data=1 ;; esac\n"
         "        i=$((i + 1)) ;;\n"
         "      " +
         plain_words +
         ") i=$((i + 1)) ;;\n"
         "      *) break ;;\n"
         "    esac\n"
         "  done\n"
         "  local first=$i\n"
         "  for (( ; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      " +
         entry_words +
         ") word=${COMP_WORDS[i]}; break ;;\n"
         "    esac\n"
         "  done\n"
         "  if [[ -z $word && $COMP_CWORD -eq $first ]]; then\n"
         "    if [[ $cur == -* ]]; then\n"
         "      mapfile -t COMPREPLY < <(compgen -W '" +
         options +
         "' -- \"$cur\")\n"
         "    else\n"
         "      mapfile -t COMPREPLY < <(compgen -f -W 'export template' -- \"$cur\")\n"
         "    fi\n"
         "    return\n"
         "  fi\n"
         "  if [[ -z $word ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "  if [[ ${COMP_WORDS[COMP_CWORD-1]} == --into ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "  if [[ $word == export && $cur == -* ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W '" +
         export_options +
         "' -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "  local line name real\n"
         "  [[ $library == \"~/\"* ]] && library=$HOME/${library#\"~/\"}\n"
         "  COMPREPLY=()\n"
         "  while IFS= read -r line; do\n"
         "    name=${line#*$'\\t'}\n"
         "    name=${name%%$'\\t'*}\n"
         "    [[ ${name:0:${#cur}} == \"$cur\" ]] && COMPREPLY+=(\"$(printf '%q' \"$name\")\")\n"
         "    # The sixth field, the real name, is escaped; printf %b gives its bytes back.\n"
         "    [[ $line == *$'\\t'*$'\\t'*$'\\t'*$'\\t'*$'\\t'* ]] || continue\n"
         "    real=${line#*$'\\t'*$'\\t'*$'\\t'*$'\\t'*$'\\t'}\n"
         "    printf -v real '%b' \"${real%%$'\\t'*}\"\n"
         "    [[ -n $real && $real != \"$name\" && ${real:0:${#cur}} == \"$cur\" ]] &&\n"
         "      COMPREPLY+=(\"$(printf '%q' \"$real\")\")\n"
         "  done < <(_zelmor_list \"$library\" \"$as_data\")\n"
         "}\n"
         "complete -o default -F _zelmor zelmor\n";
}

}  // namespace zelmor
