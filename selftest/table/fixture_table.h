#pragma once
// Every fixture this build carries, for the client's dispatch.

#include "app/core/self_test_dispatch.h"

namespace korvale {

SelfTestTable selfTestFixtures();

}  // namespace korvale
