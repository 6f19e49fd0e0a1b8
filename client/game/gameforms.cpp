/*
 * Defines the global pointer to the packages screen, set to null here.
 */
#include "gameforms.h"

TFormPackages* FormPackages = nullptr;
