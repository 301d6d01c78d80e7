// The input state, axes and cursor the game's components read are services of their world; the
// program (or a test) owns them and lends them (Component::input(), axes(), cursor()).
#pragma once

#include "platform/input/axes.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
