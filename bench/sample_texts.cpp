/*
 * Builds the benchmarks' input from a line number and, for the program text, a generator with a
 * fixed seed, so a given size yields the same text on each run. The two sized texts share one
 * helper, which appends lines from a lambda and cuts off the overrun; the atom names come straight
 * from a loop.
 */
#include "sample_texts.h"

#include <random>

namespace prolog_bench {
namespace {

// Appends lines made by `line` until `size` bytes are there, then cuts the
// text to exactly that size.
template <typename LineMaker>
std::string text_of_size(std::size_t size, LineMaker line) {
  std::string text;
  // The slack takes the last line's overrun, since lines here stay well under 256 bytes, so
  // appending never reallocates.
  text.reserve(size + 256);
  for (unsigned n = 0; text.size() < size; ++n) text += line(n);
  text.resize(size);
  return text;
}

}  // namespace

std::string compiled_program(std::size_t size) {
  static const char* const kCities[] = {"amsterdam", "berlin", "copenhagen", "dublin",
                                        "edinburgh", "florence", "geneva", "hamburg"};
  std::minstd_rand random(20240611u);
  return text_of_size(size, [&](unsigned n) {
    const std::string from = kCities[random() % 8];
    const std::string to = kCities[random() % 8];
    const std::string distance = std::to_string(random() % 2000);
    const std::string id = std::to_string(n);
    switch (n % 3) {
      case 0:
        return "route(" + from + "," + to + "," + distance + ",'Line " + id + "',[bus,train]).\n";
      case 1:
        return "stop(" + id + ",'" + from + " Central',point(" + std::to_string(random() % 90) +
               "." + std::to_string(random() % 10000) + "," + distance + ")).\n";
      default:
        // The body matches the five-argument route facts of case 0; n = 2 ends in "B is C+2."
        return "reachable(" + from + ",A,B):-route(" + from + ",A,C,_,_),C<" + distance +
               ",B is C+" + id + ".\n";
    }
  });
}

std::vector<std::string> atom_names(std::size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) names.push_back("item_" + std::to_string(i));
  return names;
}

std::string marked_prose(std::size_t size) {
  return text_of_size(size, [](unsigned n) {
    const std::string id = std::to_string(n);
    return "Can't open C:\\data\\set_" + id + ".iq\tretrying in " + id +
           " seconds: the file is locked by another process\n";
  });
}

}  // namespace prolog_bench
