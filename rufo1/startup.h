// The entry and exit of rufo1.
#pragma once

namespace rufo1 {

// The whole program: start-up, the games, the orderly end. Does not return.
[[noreturn]] void Rufo1Main(int argc, char** argv);

}  // namespace rufo1
