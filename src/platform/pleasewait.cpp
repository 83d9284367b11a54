/*
 * Keeps the one please-wait service behind a pointer that never holds null; without a window layer
 * it points at a service that does nothing. PleaseWaitShown opens the dialog only when nothing is
 * busy and remembers that, so only the outermost instance closes it.
 */
#include "platform/pleasewait.h"

namespace tsw::plat {
namespace {

class NoPleaseWait : public PleaseWaitService {
public:
  void Open(bool) override {}
  void SetText(const std::string &) override {}
  void Pump() override {}
  void Close() override {}
  bool Busy() const override { return false; }
  int PumpDepth() const override { return 0; }
};

NoPleaseWait noPleaseWait;
PleaseWaitService *current = &noPleaseWait;

} // namespace

void SetPleaseWait(PleaseWaitService *service) { current = service ? service : &noPleaseWait; }
PleaseWaitService &PleaseWait() { return *current; }

PleaseWaitShown::PleaseWaitShown(bool withCancel, bool shown) : opened_(shown && !PleaseWait().Busy()) {
  if (opened_)
    PleaseWait().Open(withCancel);
}

PleaseWaitShown::~PleaseWaitShown() {
  if (opened_)
    PleaseWait().Close();
}

} // namespace tsw::plat
