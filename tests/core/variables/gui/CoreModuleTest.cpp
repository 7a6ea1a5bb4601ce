// The type registry is built by its wx module when a wx application starts.
#include <gtest/gtest.h>

#include <wx/module.h>
#include <wx/object.h>

#include "core/variables/CoreType.h"
#include "core/variables/CoreVariableSet.h"

namespace {

// Runs first in this process: nothing here has touched the registry yet, so
// it exists only because the module's start-up built it.
TEST(CoreModuleTest, ApplicationStartUpBuildsTheRegistry) {
  EXPECT_TRUE(CoreTypeRegistryExists());
  wxClassInfo* info = wxClassInfo::FindClass("wxCoreModule");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxModule)));

  CoreVariableSet set;
  ASSERT_NE(set.AddWithText("Gain", "double", "2.5"), nullptr);
  EXPECT_EQ(set.Find("Gain")->ToString(), "2.5");
}

TEST(CoreModuleTest, ModuleExitFreesAndStartUpRebuilds) {
  wxObject* object = wxCreateDynamicObject("wxCoreModule");
  wxModule* module = wxDynamicCast(object, wxModule);
  ASSERT_NE(module, nullptr);
  module->Exit();
  EXPECT_FALSE(CoreTypeRegistryExists());
  EXPECT_TRUE(module->Init());
  EXPECT_TRUE(CoreTypeRegistryExists());
  EXPECT_EQ(CoreType::Find("uint32").GetId(), CORE_TYPE_UINT32);
  delete module;
}

}  // namespace
