// The lower folder, which reaches up: the check must name this line.
#pragma once
#include "high/High.h"
