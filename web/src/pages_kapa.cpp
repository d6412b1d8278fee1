// Capacity: the orders of a page with their capacity change status (the
// module's own read of the clerk record) and a button that hands an order
// to the capacity planning; the answer comes back as delivery dates, which
// the transfer books.
#include "app.h"

#include <cli.h>
#include <documents.h>
#include <omfile.h>

#include <Q6Aft/exports/exports.h>
#include <Q6Host/capacity_planning.h>
#include <Q6Host/installation.h>

namespace q6web {

void addCapacityPages(App& app) {
  app.page("/kapa", [](Context& c) {
    nlohmann::json d{{"orders", nlohmann::json::array()}};
    // The requests waiting for the planning, in the installation or the shop.
    auto queue = q6host::PlanningQueue::open(*q6host::activeInstallation());
    d["queue"] = queue->waiting();
    d["queueWhere"] = queue->where();
    d["hasQueue"] = !d["queue"].empty();
    d["shop"] = queue->shop();
    d["plannerServing"] = queue->shop() && queue->plannerServing();
    if (q6cli::omFileExists("02")) {
      q6cli::OmFile file("02");
      auto page = file.page(0, 0, 200);
      for (const auto& image : page.images) {
        auto e = q6cli::decodeEntry(image, "02");
        std::string docnr = e.value("belegnr", "");
        nlohmann::json row{{"docnr", docnr}, {"name", e.value("adrzeile3", "")}, {"week", e.value("terminwoche1", "")},
                           {"date", e.value("termindatum1", "")}};
        if (q6cli::documentExists(docnr, "02")) {
          B_String status;
          q6cli::OpenDocument doc(docnr, "02");
          q6cli::runOperation([&] { P_aufteabs_kapaaenderungsstatuslesen(status); });
          row["kapastatus"] = status.utf8();
          row["changed"] = status == B_String(u"1");
        } else {
          row["noDocument"] = true;
        }
        d["orders"].push_back(row);
      }
      d["more"] = page.more;
    }
    c.reply("kapa", "Capacity planning", d);
  });
}

}  // namespace q6web
