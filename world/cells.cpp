// The values of the game in progress, shared by both games' level loops and the front end.
#include "world/cells.h"

namespace world {

GameValuesRec GameValues = {0, 0, 7, 100, 1};

}  // namespace world
