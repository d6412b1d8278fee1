// The capture's fixture (an installation, a document open on position block
// 5) with what the settings families add: the user whose settings the host
// reads, the settings records of the installation, and runtime errors.
#pragma once

#include <Pevra/B_Error.h>
#include <Q6Aft/frame/host_settings.h>
#include <Q6Host/settings_store.h>

#include <functional>

#include "capture_fixture.h"

namespace settings_test {

using namespace capture_test;

class SettingsFixture : public CaptureFixture {
 protected:
  // Makes `user` the one the host's user settings belong to.
  void asUser(const char* user) {
    auto inst = q6host::loadInstallation(inst_.dir);
    inst.user = u(user);
    q6host::saveInstallation(inst, inst_.dir);
    reactivate();
  }
  // Changes host.json as an administrator would and reloads it.
  void changeInstallation(const std::function<void(q6host::Installation&)>& change) {
    auto inst = q6host::loadInstallation(inst_.dir);
    change(inst);
    q6host::saveInstallation(inst, inst_.dir);
    reactivate();
  }
  // Reloading resets the position blocks: the open document is opened again.
  void reactivate() {
    std::string doc = document_;
    if (!doc.empty()) closeDocument();
    inst_.activate();
    if (!doc.empty()) reopen(doc);
  }
  void reopen(const std::string& name) {
    document_ = name;
    B_String fileName =
        B_String(q6host::areaPathText(inst_.dir / "AUF")) + B_String::fromUtf8(name) + B_String(u" ");
    short status = -1, length = 0;
    P_btrvfar(0, status, block(5), 0, 0, length, fileName, 0, true);
    ASSERT_EQ(status, 0);
  }
  bool hasRecord(const char* tag) {
    return q6host::DocumentFile::open(documentPath(document_)).get(tag).has_value();
  }

  // Runs `op`, expecting runtime error `number` at source line `line`;
  // the operation's own code stays in the host context.
  void expectRuntimeError(const std::function<void()>& op, int number, const char* source, int line,
                          int32_t code) {
    inst_.context.GetFehlerZeileL() = 77;
    try {
      op();
      ADD_FAILURE() << "no runtime error";
    } catch (const B_RuntimeError& e) {
      EXPECT_EQ(e.number(), number);
      EXPECT_EQ(e.source(), source);
      EXPECT_EQ(e.sourceLine(), line);
      EXPECT_EQ(inst_.context.GetFehlerZeileL(), code);
    }
  }
};

}  // namespace settings_test
