// The ways the program ends, carried to main() as exceptions so that every
// end runs the same exit actions. Nothing else uses exceptions for control flow.
#pragma once

namespace morvane {

struct ProgramEnd {
  int status;
};

// "Start over": the whole start-up runs again from its first step.
struct StartOver {};

[[noreturn]] inline void end_program(int status) {
  throw ProgramEnd{status};
}
[[noreturn]] inline void start_over() {
  throw StartOver{};
}

}  // namespace morvane
