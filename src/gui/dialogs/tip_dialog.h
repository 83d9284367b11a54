#pragma once

#include <optional>
#include <string>

class QWidget;

// The tip of the day: the tips and the reader's place in them live in the
// tips file, an ini file beside the program.
namespace tsw {

class LanguageModule;

inline constexpr const char *kTipTemplate = "DIALOG_TIP";

struct Tip {
  // Empty: the dialog's own heading.
  std::string heading;
  std::string text;
};

class TipFile {
public:
  explicit TipFile(std::string path) : path_(std::move(path)) {}
  bool ShowAtStartup() const;
  void SetShowAtStartup(bool show);
  // The tip after (before) the one shown last, which it becomes; none when
  // the file holds no tip at all.
  std::optional<Tip> Next();
  std::optional<Tip> Previous();

private:
  // The whole number the key holds; 0, its default, when it holds none
  // from `low` to `high`.
  int Number(const char *key, int low, int high) const;
  std::optional<Tip> Show(int number);
  // The tip shown last: the file's place until this one shows one, which
  // steps on also where the file cannot keep its place.
  int Shown() const;
  // The choice kept in the file; one that could not be is said once.
  void Keep(const char *key, const std::string &value);

  std::string path_;
  std::optional<int> shown_;
  bool lossSaid_ = false;
};

// A tip's text split at its heading mark, its line-break pairs turned into
// line ends.
Tip SplitTip(const std::string &text);

// Runs the dialog modally over `owner`.
void RunTipDialog(const LanguageModule &module, QWidget *owner, TipFile &tips);

} // namespace tsw
