// The capacity transfer end to end: real order documents captured into the
// order management, the reference host's queue, and the planning simulator
// (q6aft kapa simulate) as the planning program that answers at once.
#include "delivery_fixture.h"

#include <Q6Aft/records/capacity.h>
#include <Q6Aft/records/clerk.h>
#include <Q6Host/capacity_planning.h>

#include <cstdlib>

namespace capacity_test {
namespace {

using delivery_test::Termin;
using q6host::DocumentRecord;
using capture_test::record;
namespace fs = std::filesystem;

std::string q6aftBinary() {
  const char* dir = std::getenv("Q6_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/tools/q6aft/q6aft";
}

class CapacityTransfer : public delivery_test::DeliveryFixture {
 protected:
  // The simulator answers each request: 2 March 2026 and four working days.
  void SetUp() override {
    fs::path script = inst_.dir / "planner.sh";
    std::ofstream(script) << "#!/bin/sh\nexec '" << q6aftBinary() << "' kapa simulate --from 2026-03-02 --days 4\n";
    fs::permissions(script, fs::perms::owner_all);
    auto inst = q6host::loadInstallation(inst_.dir);
    inst.planningProgram = script;
    q6host::saveInstallation(inst, inst_.dir);
    inst_.activate();
  }

  void hostOpens(const std::string& nr) {
    B_String name = B_String::fromUtf8(docFile(nr).string() + " ");
    short status = -1, length = 0;
    P_btrvfar(0, status, block(5), 0, 0, length, name, 0, true);
    ASSERT_EQ(status, 0);
  }
  void transfer(const std::u16string& nr, const char16_t* art, const char16_t* aufruf) {
    B_String n(nr), k(art), c(aufruf);
    inst_.context.GetFehlerZeileL() = 99;
    P_aufteabs_kapauebertragung(n, k, c);
    EXPECT_EQ(inst_.context.GetFehlerZeileL(), 99);
    EXPECT_EQ(inst_.context.GetStackIndex(), 1);
  }
  size_t queued() {
    auto inst = q6host::activeInstallation();
    size_t n = 0;
    for (auto dir : {q6host::planningQueue(*inst), q6host::planningAnswered(*inst)}) {
      std::error_code ec;
      for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    }
    return n;
  }
  bearbeiter clerkOf(const std::string& nr) {
    bearbeiter b{};
    auto r = q6host::DocumentFile::open(docFile(nr)).get("BEARBEITER");
    EXPECT_TRUE(r.has_value());
    if (r) std::memcpy(&b, r->image().data(), sizeof b);
    return b;
  }
  // The order the host's position block 5 holds, by its clerk's name.
  B_String onBlock5() {
    B_String s;
    P_aufteabs_kapaaenderungsstatuslesen(s);
    return s;
  }
};

DocumentRecord clerk(const char* status, const char* kapaNr) {
  return record("bearbeiter").set("name", "Erika Mustermann").set("kapastatus", status).set("kapaauftragsnr", kapaNr);
}

const Termin kVorher{u"      ", u"          "};
const Termin kGeplant{u"202610", u"20260306  "};  // week 10, Friday 6 March 2026

TEST_F(CapacityTransfer, TableOfCases) {
  struct Case {
    const char* what;
    const char* status;       // kapastatus before
    const char* kapaNr;       // kapaauftragsnr before
    std::u16string nr;        // as passed
    const char16_t* art;
    const char16_t* aufruf;
    bool hostHolds;           // the host has the order open on block 5
    bool sent;
    const char16_t* kapaSent; // the request's capacity order number
    const char* kapaAfter;    // kapaauftragsnr afterwards
  };
  const Case cases[] = {
      {"marked order", "1", "K-4711", u"A2400301", u"AUF", u"1", true, true, u"K-4711", "K-4711"},
      {"not marked, call kind 1", " ", "K-4711", u"A2400302", u"AUF", u"1", true, false, nullptr, "K-4711"},
      {"not marked, call kind 2", " ", "K-4711", u"A2400303", u"AUF", u"2", true, true, u"K-4711", "K-4711"},
      {"blank capacity number is filled", "1", "", u"A2400304", u"AUF", u"1", true, true, u"A2400304", "A2400304"},
      {"not open: the transfer opens it", "1", "K-1", u"A2400305", u"AUF", u"1", false, true, u"K-1", "K-1"},
      {"padded number, not open", "1", "", u"A2400306   ", u"AUF", u"1", false, true, u"A2400306", "A2400306"},
      {"other kind", "1", "", u"A2400307", u"ANG", u"1", true, false, nullptr, ""},
      {"number naming another folder", "1", "", u"../A2400308", u"AUF", u"2", false, false, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string nr = B_String(c.nr).trim().utf8();
    order(nr, {clerk(c.status, c.kapaNr)});
    // A date the planning left earlier for this order waits in the file.
    writeDates({delivery_test::satz(B_String(c.nr).trim().str(), u"2026", u"0227", u"09", 7)});
    if (c.hostHolds) hostOpens(nr);
    const size_t before = queued();

    transfer(c.nr, c.art, c.aufruf);

    EXPECT_EQ(queued(), before + (c.sent ? 1 : 0));
    if (c.sent) {
      EXPECT_EQ(onBlock5().len(), 1) << "the order is on position block 5 again";
    }
    closeBlock5();
    bearbeiter b = clerkOf(nr);
    if (c.sent) {
      const auto& call = *q6host::lastPlanningCall();
      EXPECT_EQ(call.program, q6host::PlanningCall::Program::Finished) << call.detail;
      uebcallkapaaufruf expected{};
      std::memset(&expected, 0, sizeof expected);
      expected.aufrufart = c.aufruf;
      expected.kapaauftragsnr = c.kapaSent;
      expected.belegdatei = B_String(q6host::areaPathText(inst_.dir)) + B_String::fromUtf8("AUF\\" + nr + ".AUF");
      ASSERT_EQ(call.image.size(), sizeof expected);
      EXPECT_EQ(std::memcmp(call.image.data(), &expected, sizeof expected), 0) << "the request, byte for byte";
      EXPECT_EQ(b.kapastatus.str(), u" ");
      // Booked: the earlier date and the planning's answer, in that order.
      EXPECT_EQ(inDocument(nr), kGeplant);
      EXPECT_EQ(inEntry(nr), (Termin{u"202610", u"20260306"}));
      EXPECT_TRUE(waiting().empty());
    } else {
      EXPECT_EQ(b.kapastatus.str(), B_String::fromUtf8(c.status).str());
      EXPECT_EQ(inDocument(nr), kVorher);
      EXPECT_EQ(waiting().size(), 1u) << "nothing booked";
    }
    std::u16string kapaAfter = B_String::fromUtf8(c.kapaAfter).str();
    kapaAfter.resize(8, u' ');
    EXPECT_EQ(b.kapaauftragsnr.str(), kapaAfter);
  }
}

TEST_F(CapacityTransfer, AMissingDocumentFileStopsBeforeTheRequest) {
  // The host holds one order open, but the number names an order without file.
  order("A2400310", {clerk("1", "")});
  hostOpens("A2400310");
  size_t before = queued();
  transfer(u"A2400311", u"AUF", u"1");
  EXPECT_EQ(queued(), before);
  closeBlock5();
  bearbeiter b = clerkOf("A2400310");
  EXPECT_EQ(b.kapastatus.str(), u"1");
  EXPECT_EQ(b.kapaauftragsnr.str(), u"A2400311") << "filled in before the file is looked for";

  // Nothing open and no file: the open fails and nothing happens.
  transfer(u"A2400312", u"AUF", u"2");
  EXPECT_EQ(queued(), before);
  EXPECT_EQ(onBlock5().len(), 0);
}

}  // namespace
}  // namespace capacity_test
