/*
 * Checks that an installation on disk can be loaded, activated and read through the module's own
 * calls, and that a damaged one is refused with a useful message. TempInstallation supplies a
 * directory with host.json and its folders, together with a context that is already active. The P_
 * reads take no installation argument and answer from whatever is active, so deactivating changes
 * their result. The load and save tests work on q6host values and the directory instead, where
 * edits reach the disk through saveInstallation or writeJson.
 */
#include <Q6Aft/frame/host.h>
#include <Q6Aft/frame/host_settings.h>
#include <Q6Host/installation.h>

#include "host_installation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace fs = std::filesystem;

namespace {

nlohmann::json readJson(const fs::path& file) { return nlohmann::json::parse(std::ifstream(file)); }
// The temporary stream closes at the end of the statement, so the file is complete before the next
// load reads it.
void writeJson(const fs::path& file, const nlohmann::json& j) { std::ofstream(file) << j.dump(2); }

TEST(Installation, WrittenInstallationLoadsIntoTheContext) {
  TempInstallation inst;
  const fs::path home = fs::absolute(inst.dir).lexically_normal();
  auto& ctx = inst.context;
  EXPECT_EQ(Q_Global::GetActive(), &ctx);
  EXPECT_EQ(ctx.GetHpS().utf8(), "AUFTSTEU");
  // Windows separators and a trailing one, so the module can append names.
  auto area = [&](long i) { return B_HostPath(ctx.GetBereichS().gA(1, i)); };
  // The module appends names directly, as with "AUF\\" below, so a path without its last separator
  // would run into the name.
  EXPECT_EQ(ctx.GetBereichS().gA(1, 1).rightB(1).utf8(), "\\");
  EXPECT_EQ(ctx.GetBereichS().gA(1, 1).inStrB(B_String("/")), 0);
  // Appending an empty path gives home a trailing separator, which the converted area path has
  // too; without it the two would compare unequal.
  EXPECT_EQ(fs::path(area(1)).lexically_normal(), home / "");
  EXPECT_TRUE(fs::is_directory(B_HostPath(ctx.GetBereichS().gA(1, 1) + B_String("AUF\\"))));
  EXPECT_TRUE(fs::is_directory(area(2)));
  EXPECT_EQ(fs::file_size(B_HostPath(ctx.GetBereichS().gA(1, 3) + B_String("DEUTSCH.ALT"))), 265u);
  for (long i = 1; i <= 20; ++i) EXPECT_EQ(ctx.GetPosBlockS().gA(1, i), B_String(u' ', 128));
  EXPECT_TRUE(fs::exists(home / "settings.db"));
}

TEST(Installation, GeneralSettingsAndSystemDataHoldWhatTheModuleReads) {
  TempInstallation inst;
  B_String record;
  short status = -1;
  P_allgint0_satzausallgstatlesen0(record, 18, 0, status);
  EXPECT_EQ(status, 0);
  // midB counts from 1, so this is the 25th character of record 18.
  EXPECT_EQ(record.midB(25, 1).utf8(), "2");  // decimal places
  for (short n : {1, 23, 29}) {
    P_allgint0_satzausallgstatlesen0(record, n, 0, status);
    EXPECT_EQ(status, 0) << n;
    EXPECT_EQ(record.len(), 30) << n;
  }
  // A marker value shows that a failed read leaves the caller's record as it was.
  record = B_String("unchanged");
  P_allgint0_satzausallgstatlesen0(record, 2, 0, status);
  EXPECT_GT(status, 0);
  EXPECT_EQ(record.utf8(), "unchanged");

  B_Array<B_String, B_ArrayChecked> sd;
  // Bounds 0 to 5 give six texts, as many as systemData may hold; a seventh is refused in the test
  // of broken installations.
  sd.redim(1, 0, 5);
  P_sd0_lesen(sd, status);
  EXPECT_EQ(status, 0);
  const B_String text2 = sd.gA(1, 2);
  // The code sits blank-padded in a field of four characters and is trimmed before it serves as a
  // key for the VAT lookup below.
  EXPECT_EQ(text2.midB(11, 4).trim().utf8(), "1");  // default VAT code
  EXPECT_EQ(text2.midB(36, 2).utf8(), "05");
  EXPECT_EQ(text2.midB(38, 2).utf8(), "00");

  B_String rate, vatText;
  P_mwststeuersatz(text2.midB(11, 4).trim(), rate, vatText);
  EXPECT_EQ(rate.val(), 19.0);
  EXPECT_FALSE(vatText.trim().utf8().empty());
  // The call has no status, so an unknown code shows as rate 0 with an empty text, replacing the
  // values of the lookup before.
  P_mwststeuersatz(B_String("9"), rate, vatText);
  EXPECT_EQ(rate.val(), 0.0);
  EXPECT_EQ(vatText.len(), 0);
}

TEST(Installation, StoresWithoutAnInstallationReportFailure) {
  q6host::deactivate();
  B_String record;
  short status = 0;
  P_allgint0_satzausallgstatlesen0(record, 18, 0, status);
  EXPECT_GT(status, 0);
  B_Array<B_String, B_ArrayChecked> sd;
  // Reset to 0, since the failure above left a positive status that would satisfy the next check
  // by itself.
  status = 0;
  P_sd0_lesen(sd, status);
  EXPECT_GT(status, 0);
}

TEST(Installation, SavedInstallationRoundTrips) {
  TempInstallation inst;
  // The loaded value is changed in memory and saved over the same directory, so the second load
  // has to get the changes from disk.
  auto loaded = q6host::loadInstallation(inst.dir);
  loaded.user = u"MEIER";
  loaded.generalSettings[23] = u"C:\\KAPA\\";
  loaded.vat.push_back({u"5", u"16.5", u"Sondersatz"});
  q6host::saveInstallation(loaded, inst.dir);
  auto again = q6host::loadInstallation(inst.dir);
  EXPECT_EQ(again.user, u"MEIER");
  EXPECT_EQ(again.generalSettings, loaded.generalSettings);
  EXPECT_EQ(again.systemData, loaded.systemData);
  EXPECT_EQ(again.areas, loaded.areas);
  ASSERT_EQ(again.textBlocks.size(), loaded.textBlocks.size());
  EXPECT_EQ(again.textBlocks.at("AUFTE0042").texts.size(), 10u);
  EXPECT_EQ(again.vat.back().rate, u"16.5");
  // Paths inside the installation are kept relative, so it can be moved.
  EXPECT_EQ(readJson(inst.dir / "host.json")["areas"][1], "AUFVW");
}

TEST(Installation, BrokenInstallationsSayWhatIsWrong) {
  TempInstallation inst;
  const fs::path file = inst.dir / "host.json";
  const auto good = readJson(file);
  // Each edit damages one thing, and mentions is a part of the message that must name it. The
  // large numbers are chosen to look harmless once cut to 32 bits: 4294967298 is 2^32 + 2 and
  // would become 2, and -4294967296 would become 0. The width 1073741824 is 2^30, which doubled
  // for two-byte characters gives 2^31, one more than a signed 32-bit number holds.
  struct Case {
    const char* name;
    void (*edit)(nlohmann::json&);
    const char* mentions;
  } cases[] = {
      {"no areas", [](nlohmann::json& j) { j.erase("areas"); }, "areas"},
      {"missing folder", [](nlohmann::json& j) { j["areas"][1] = "NICHTDA"; }, "area path 2"},
      {"text too long", [](nlohmann::json& j) { j["textBlocks"]["AUFVWBTR2"]["texts"][0]["width"] = 2; }, "longer"},
      {"text beyond block", [](nlohmann::json& j) { j["textBlocks"]["AUFVWBTR2"]["texts"][1]["at"] = 80; }, "fit"},
      {"bad record number", [](nlohmann::json& j) { j["generalSettings"]["x"] = ""; }, "record number"},
      {"bad rate", [](nlohmann::json& j) { j["vat"][0]["rate"] = "viel"; }, "rate"},
      {"seven system texts", [](nlohmann::json& j) { j["systemData"].push_back(""); }, "systemData"},
      // Sizes compared before they are narrowed or multiplied.
      {"width past 32 bits", [](nlohmann::json& j) { j["textBlocks"]["AUFVWBTR2"]["texts"][0]["width"] = 1073741824; }, "width"},
      {"length past 32 bits",
       [](nlohmann::json& j) { j["textBlocks"]["AUFVWBTR2"] = {{"length", 4294967298}, {"texts", nlohmann::json::array()}}; },
       ".length must be from 0 to 65534"},
      {"at past 32 bits", [](nlohmann::json& j) { j["textBlocks"]["AUFVWBTR2"]["texts"][0]["at"] = -4294967296; }, "at must"},
  };
  for (const auto& c : cases) {
    // A fresh copy for every case keeps the damage of one from hiding that of the next.
    auto j = good;
    c.edit(j);
    writeJson(file, j);
    try {
      q6host::loadInstallation(inst.dir);
      // ADD_FAILURE does not end the test, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const q6host::InstallationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.name << ": " << e.what();
      // Whatever the fault, the message also has to name the file to correct.
      EXPECT_NE(std::string(e.what()).find("host.json"), std::string::npos) << c.name;
    }
  }
  // Nesting no installation needs is refused before the parser recurses into it.
  std::ofstream(file) << "{\"areas\": " << std::string(100000, '[') << std::string(100000, ']') << "}";
  // The brackets balance, so the text is valid JSON and its depth alone can be the reason for
  // refusal.
  try {
    q6host::loadInstallation(inst.dir);
    ADD_FAILURE() << "deep nesting loaded";
  } catch (const q6host::InstallationError& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper than 16 levels"), std::string::npos) << e.what();
  }
  std::ofstream(file) << "{ not json";
  // The parser's own exception must not get through; callers have one type to catch.
  EXPECT_THROW(q6host::loadInstallation(inst.dir), q6host::InstallationError);
  fs::remove(file);
  try {
    q6host::loadInstallation(inst.dir);
    ADD_FAILURE() << "loaded without host.json";
  } catch (const q6host::InstallationError& e) {
    EXPECT_NE(std::string(e.what()).find("host.json is missing"), std::string::npos) << e.what();
  }
  // Here the directory itself is missing, not just the file in it.
  EXPECT_THROW(q6host::loadInstallation(inst.dir / "nirgends"), q6host::InstallationError);
}

TEST(Installation, KapaIniIsFoundThroughRecord23) {
  q6host::InstallOptions options;
  // The mode comes back at the end as UebergebeLT in KAPA.INI.
  options.kapaBookingMode = 2;
  TempInstallation inst(options);
  B_String record;
  // Starts at 1, so the check below needs the call to write 0.
  short status = 1;
  P_allgint0_satzausallgstatlesen0(record, 23, 0, status);
  ASSERT_EQ(status, 0);
  // As the module builds it: the trimmed record followed by the file name.
  B_String path = record.trim() + B_String("KAPA.INI");
  // The default 0 differs from the expected 2, so a wrong path or a missing key cannot pass
  // unnoticed.
  EXPECT_EQ(GetPrivateProfileIntW(u"Norvik6Liefertermin", u"UebergebeLT", 0, path.str().c_str()), 2u);
}

}  // namespace
