// libFuzzer target for the editor hook's event: any bytes on standard input either give the
// paths to check or one of the hook's messages, never a crash, a hang or a large allocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/hook_event.hpp"

using namespace tovik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto event = commands::read_hook_event(text);
  // A read event always names an absolute directory and a non-empty file.
  if (event.ok() && (event->cwd.empty() || event->cwd.front() != '/' || event->file_path.empty()))
    std::abort();
  return 0;
}
