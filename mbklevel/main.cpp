// mbklevel: the MOMBAK level tool on the command line, over the editor's
// core on a machine without a window.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "mbklevel/commands.h"
#include "services/data_lookup.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  services::PosixFileSystem files;
  mbklevel::Context io{files, std::cout, std::cerr, std::cin, services::DataFoldersOfExecutable(files)};
  try {
    const int status = mbklevel::RunProgram(args, io);
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "mbklevel: standard output: cannot be written\n";
      return mbklevel::Failed;
    }
    return status;
  } catch (const std::bad_alloc&) {
    std::cerr << "mbklevel: out of memory: the input is too large for this machine's memory\n";
    return mbklevel::Failed;
  } catch (const std::exception& e) {
    std::cerr << "mbklevel: " << e.what() << "\n";
    return mbklevel::Failed;
  }
}
