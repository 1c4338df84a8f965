// rufo2: Rufo's Kelthar Adventure II, five large scrolling levels.
#include "rufo2/startup.h"

int main(int argc, char** argv) { rufo2::Rufo2Main(argc, argv); }
