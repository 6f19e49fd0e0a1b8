// The game's screens.
#pragma once

#include "packages.h"
#include "prize.h"
#include "ranking.h"
