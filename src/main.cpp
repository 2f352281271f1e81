/*
 * Hands the command line to the console, then returns 0.
 */
#include <cstddef>
#include <span>

#include "console/Console.h"

int main(int argc, char** argv) {
  console::Console::main(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
  return 0;
}
