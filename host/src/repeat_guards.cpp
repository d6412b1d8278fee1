/*
 * Decides whether linking or unlinking two documents would repeat or contradict an earlier step.
 * An empty string means nothing stands against the step; otherwise the first matching case
 * supplies the reason as text. The functions only compare the entries handed to them and change
 * nothing, so an answer is as current as those entries.
 */
#include <Q6Host/repeat_guards.h>

namespace q6host {

std::string partialInvoiceAddRefusal(const EntryState& order, const std::string& invoiceNr,
                                     const std::optional<EntryState>& invoice,
                                     const std::optional<std::string>& invoiceCustomer) {
  if (invoice) {
    if (invoice->partialInvoice && invoice->predecessor == order.docnr)
      return "invoice " + invoiceNr + " is already booked as a partial invoice of order " + order.docnr;
    if (invoice->partialInvoice)
      return "invoice " + invoiceNr + " is booked as a partial invoice of order " + invoice->predecessor;
    // A plain invoice made from this very order passes, as does one without a predecessor.
    if (!invoice->predecessor.empty() && invoice->predecessor != order.docnr)
      return "invoice " + invoiceNr + " was made from " + invoice->predecessor + ", not from order " + order.docnr;
  }
  // An existing entry's customer wins even when it is empty. Without an entry the given customer
  // counts, and with neither the order's own is used, so the comparison below cannot refuse.
  const std::string customer = invoice ? invoice->customer : invoiceCustomer.value_or(order.customer);
  if (customer != order.customer)
    return "invoice " + invoiceNr + " is for customer " + (customer.empty() ? "(none)" : customer) + ", order " +
           order.docnr + " for " + (order.customer.empty() ? "(none)" : order.customer);
  return "";
}

std::string partialInvoiceRemoveRefusal(const std::string& orderNr, const std::string& invoiceNr,
                                        const std::optional<EntryState>& invoice) {
  if (!invoice) return "invoice " + invoiceNr + " has no entry, so there is no partial invoice to take back";
  if (!invoice->partialInvoice)
    return "invoice " + invoiceNr + " is not a partial invoice" +
           (invoice->predecessor.empty() ? std::string() : " (it was made from " + invoice->predecessor + ")");
  if (invoice->predecessor != orderNr)
    return "invoice " + invoiceNr + " is a partial invoice of order " + invoice->predecessor + ", not of " + orderNr;
  return "";
}

std::string adoptionRefusal(const std::string& sourceNr, const std::string& sourceKind, const std::string& targetNr,
                            const std::string& targetKind, const std::optional<EntryState>& target,
                            const std::vector<std::string>& madeFromSource) {
  if (target && target->predecessor == sourceNr)
    return targetNr + " was already made from " + sourceNr + " (status " + target->status +
           "): adopting it again would reset its entry";
  if (target && !target->predecessor.empty())
    return targetNr + " was already made from " + target->predecessor + ", not from " + sourceNr;
  // Only the step from 01 to 02 is limited to one target; for other kinds earlier results in
  // madeFromSource do not matter. The text names just the first of them.
  if (sourceKind == "01" && targetKind == "02" && !madeFromSource.empty())
    return "quotation " + sourceNr + " was already adopted into order " + madeFromSource.front();
  return "";
}

}  // namespace q6host
