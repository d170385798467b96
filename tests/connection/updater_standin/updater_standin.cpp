// The updater stand-in. Writes to the file named by ZAREL_UPDATER_RECORD one
// line per argument (after the program), a line "--", then the content of the
// list file (the first argument), and exits with ZAREL_UPDATER_EXIT (0 by
// default, 1 for any other text than "0"). Installs nothing.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("ZAREL_UPDATER_RECORD");
  const char* exitCode = std::getenv("ZAREL_UPDATER_EXIT");
  if (record && *record) {
    std::ofstream out(record, std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    out << "--\n";
    if (argc > 1) {
      std::ifstream list(argv[1], std::ios::binary);
      out << std::string((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    }
  }
  return exitCode && std::string(exitCode) != "0" ? 1 : 0;
}
