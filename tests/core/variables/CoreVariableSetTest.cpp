#include <gtest/gtest.h>

#include "core/variables/CoreVariableSet.h"
