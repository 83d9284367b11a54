/*
 * Checks the profile (INI) file functions. These are one-shot calls that read or change a single
 * key in a file, and ProfileDocument, which loads a file, is read and edited in memory and writes
 * it back with Save. Sections and keys match without case, and untouched lines, comments and
 * damaged text survive a save. Save replaces the file by a rename and, when it fails, leaves the
 * old file as it was. PlainProfile restates the rules in their simplest form, and a randomized
 * test holds the document to it.
 */
#include "platform/profile.h"

#include "platform/paths.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace tsw::plat {
namespace {

using tsw::testing::TempDir;

TEST(Profile, RoundTripKeepsCommentsAndMatchesWithoutCase) {
  TempDir dir;
  std::string file = dir.Write("prog.dbg", "; watch list\n[Debug Environment]\nWatch0 = a+b\n\n[Other]\nx=1\n");

  // The upper-cased names find the existing "[Debug Environment]" section, and the new key is
  // written with the caller's spelling.
  ASSERT_TRUE(WritePrivateProfileString("DEBUG ENVIRONMENT", "WATCH1", "c[2]", file));
  ASSERT_TRUE(WritePrivateProfileString("debug environment", "watch0", "q", file));

  EXPECT_EQ(GetProfileString("Debug Environment", "Watch0", "", file), "q");
  EXPECT_EQ(GetProfileString("DEBUG environment", "wAtCh1", "", file), "c[2]");
  EXPECT_EQ(GetProfileString("other", "X", "", file), "1");
  EXPECT_EQ(GetProfileString("Other", "missing", "dflt", file), "dflt");
  EXPECT_EQ(GetProfileString("Nowhere", "x", "dflt", file), "dflt");

  std::string text = dir.Read("prog.dbg");
  // rfind with position 0 checks for a prefix, so the comment line must still open the file.
  EXPECT_EQ(text.rfind("; watch list\n", 0), 0u) << text;
  // The new key stays inside its section, before the blank line.
  EXPECT_LT(text.find("WATCH1=c[2]"), text.find("[Other]"));
}

TEST(Profile, NullValueDeletesKeyAndNullKeyDeletesSection) {
  TempDir dir;
  std::string file = dir.Write("x.ini", "[A]\nk=1\nm=2\n[B]\nn=3\n");
  // "a" finds "[A]"; only k goes, and m is kept.
  ASSERT_TRUE(WritePrivateProfileString("a", "K", nullptr, file));
  EXPECT_EQ(GetProfileString("A", "k", "gone", file), "gone");
  EXPECT_EQ(GetProfileString("A", "m", "", file), "2");
  // A null key with a null value removes the whole section together with its entries.
  ASSERT_TRUE(WritePrivateProfileString("B", nullptr, nullptr, file));
  EXPECT_EQ(GetProfileString("B", "n", "gone", file), "gone");
}

TEST(Profile, NewFileAndNewSection) {
  TempDir dir;
  std::string file = dir / "new.ini";
  // The file does not exist yet, so the write creates it along with the section.
  ASSERT_TRUE(WritePrivateProfileString("DEFINES", "defs", "A=1;B", file));
  EXPECT_EQ(GetProfileString("defines", "DEFS", "", file), "A=1;B");
}

TEST(Profile, ValueIsCutToTheCallersBuffer) {
  TempDir dir;
  std::string file = dir.Write("x.ini", "[S]\nk=abcdefgh\n");
  char buf[5] = {'x', 'x', 'x', 'x', 'x'};
  // Five bytes hold four characters and the terminating NUL; the count returned leaves out the
  // NUL, and a default text is cut the same way.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", buf, sizeof buf, file), 4u);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(GetPrivateProfileString("S", "none", "default", buf, sizeof buf, file), 4u);
  EXPECT_STREQ(buf, "defa");
}

TEST(Profile, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  std::string file = dir.Write("keep.ini", "[S]\nk=old\n");
  // A write to a file inside a directory that is not one fails even for
  // root; the old file is untouched.
  std::string impossible = dir.Write("plainfile", "") + "/x.ini";
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", impossible));

  // Replacing a directory by the new file fails at the rename step.
  std::filesystem::create_directory(dir / "isdir.ini");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "new", dir / "isdir.ini"));
  // The failed rename leaves the directory standing.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "isdir.ini"));
  EXPECT_EQ(dir.Read("keep.ini"), "[S]\nk=old\n");
  // No temporary file is left behind.
  auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
  // The three entries are keep.ini, plainfile and isdir.ini.
  EXPECT_EQ(entries, 3);
}

TEST(ProfileDocument, TextsReadBackExactly) {
  TempDir dir;
  // Each text has blanks, quotes, '=', ';' or nothing that a plain INI reader would trim or treat
  // as markup; every one must come back byte for byte.
  const std::string texts[] = {"plain", " leading", "trailing ", "\"quoted\"", "'single'",       "\"half",
                               "a=b;c", "",         "  ",        "x\"",        "; not a comment"};
  {
    ProfileDocument doc(dir / "t.ini");
    for (size_t i = 0; i < std::size(texts); ++i)
      doc.Set("S", "k" + std::to_string(i), texts[i]);
    ASSERT_TRUE(doc.Save());
  }
  ProfileDocument again(dir / "t.ini");
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(again.Get("s", "K" + std::to_string(i)), texts[i]) << i;
  // A line end would start a new entry: the value ends there.
  again.Set("S", "inject", "ok\n[Other]\nk=evil");
  EXPECT_EQ(again.Get("S", "inject"), "ok");
  EXPECT_EQ(again.Get("Other", "k"), std::nullopt);
}

// The profile's rules in their plainest form: every look-up and change
// walks the whole file. The document must agree with it on every text and
// every value, whatever the file and the changes.
class PlainProfile {
public:
  // The text is cut at each '\n'. A last line without a line end is still taken, while a final
  // line end adds no empty line.
  explicit PlainProfile(std::string_view text) {
    while (!text.empty()) {
      size_t end = text.find('\n');
      std::string_view raw = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      lines_.push_back(Parsed(std::string(raw)));
    }
  }
  // Lines before the first header belong to no section, and a later header of the same name is
  // entered again, so the first matching key over all matching sections wins.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const {
    bool in = false;
    for (const Line &line : lines_) {
      if (line.kind == '[')
        in = EqualNoCase(line.name, section);
      else if (in && line.kind == '=' && EqualNoCase(line.name, key))
        return line.value;
    }
    return std::nullopt;
  }
  // A value of none removes the key, an empty key the section.
  void Apply(std::string_view section, std::string_view key, std::optional<std::string> value) {
    // Only an empty key together with no value drops the section; an empty key with a value is an
    // ordinary set.
    const bool dropSection = key.empty() && !value;
    std::vector<Line> out;
    // in: inside a matching section; seen: a matching header was met; done: the first matching key
    // has been replaced or removed; end: the index in out where a new entry would go.
    bool in = false, seen = false, done = false;
    size_t end = 0;
    for (Line &line : lines_) {
      if (line.kind == '[') {
        in = EqualNoCase(line.name, section);
        if (in && dropSection)
          continue;
        seen = seen || in;
        out.push_back(line);
        // A new key goes directly after the header unless the section has non-blank lines.
        if (in)
          end = out.size();
        continue;
      }
      if (in && dropSection)
        continue;
      // Only the first matching key changes, and later duplicates are kept. A replacement keeps
      // the stored key's spelling and is parsed again, so the value is trimmed.
      if (in && !done && line.kind == '=' && EqualNoCase(line.name, key)) {
        done = true;
        if (value)
          out.push_back(Parsed(line.name + "=" + *value));
        continue;
      }
      // end moves past each non-blank line of every matching section. For "[A]\nk=1\n\n[B]",
      // setting A/m yields "[A]\nk=1\nm=...\n\n[B]", and the blank line stays behind the new
      // entry.
      if (in && !done && !Blank(line.raw))
        end = out.size() + 1;
      out.push_back(line);
    }
    if (value && !done) {
      Line entry = Parsed(std::string(key) + "=" + *value);
      if (seen) {
        // end indexes out, and nothing has been inserted before it, so it still points after the
        // last non-blank line.
        out.insert(out.begin() + std::ptrdiff_t(end), entry);
      } else {
        // When no section matched, the header and entry are added at the end, in the caller's
        // spelling.
        out.push_back(Parsed("[" + std::string(section) + "]"));
        out.push_back(entry);
      }
    }
    lines_ = std::move(out);
  }
  // Every line gets a '\n', so a text that had no final line end gains one.
  std::string Text() const {
    std::string text;
    for (const Line &line : lines_)
      text += line.raw + "\n";
    return text;
  }

private:
  struct Line {
    std::string raw, name, value;
    // 0 stands for anything else: blanks, comments, junk and a '[' with no ']'.
    char kind = 0; // '[' a section, '=' an entry
  };
  static bool Blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }
  static std::string Trimmed(std::string_view s) {
    if (Blank(s))
      return {};
    return std::string(
        s.substr(s.find_first_not_of(" \t"), s.find_last_not_of(" \t") - s.find_first_not_of(" \t") + 1));
  }
  static Line Parsed(std::string raw) {
    Line line{raw, {}, {}, 0};
    const std::string t = Trimmed(raw);
    // After trimming, a header must start with '[' and contain a ']' somewhere, so " [B] " names
    // B, while "[C" is neither a header nor an entry.
    if (!t.empty() && t[0] == '[' && t.find(']') != std::string::npos) {
      line.kind = '[';
      line.name = Trimmed(t.substr(1, t.find(']') - 1));
    } else if (!t.empty() && t[0] != ';' && t.find('=') != std::string::npos) {
      line.kind = '=';
      line.name = Trimmed(t.substr(0, t.find('=')));
      line.value = Trimmed(t.substr(t.find('=') + 1));
    }
    return line;
  }
  std::vector<Line> lines_;
};

// Each of 500 rounds writes 0 to 11 random lines and applies 8 random changes to both models.
// Section D and key z never occur in the lines, so they exercise the paths for what is missing.
TEST(ProfileDocument, AgreesWithThePlainRulesOnEveryTextAndValue) {
  const char *kLines[] = {"[A]", "[a]", " [B] ", "[C", "k=1", " K = 2", "m=3", "n=", "", "  ", "; k=9", "junk", "x"};
  const char *kSections[] = {"A", "b", "C", "D"};
  const char *kKeys[] = {"k", "M", "n", "z"};
  std::mt19937 random(20240611);
  auto pick = [&random](const auto &list) { return list[random() % std::size(list)]; };
  TempDir dir;
  const std::string file = dir / "r.ini";
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (int n = int(random() % 12); n > 0; --n)
      text += std::string(pick(kLines)) + "\n";
    // Binary mode keeps the line ends exactly as the plain model saw them.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ProfileDocument doc(file);
    PlainProfile plain(text);
    std::string done;
    for (int step = 0; step < 8; ++step) {
      const std::string section = pick(kSections), key = pick(kKeys);
      // Values 0 and 1 set, so a set is twice as likely as a removal or a dropped section.
      switch (random() % 4) {
      case 0:
      case 1: {
        const std::string value = std::to_string(random() % 100);
        doc.Set(section, key, value);
        plain.Apply(section, key, value);
        done += "set " + section + "/" + key + "=" + value + "; ";
        break;
      }
      case 2:
        doc.Remove(section, key);
        plain.Apply(section, key, std::nullopt);
        done += "remove " + section + "/" + key + "; ";
        break;
      default:
        doc.RemoveSection(section);
        plain.Apply(section, "", std::nullopt);
        done += "drop " + section + "; ";
      }
      // After each change both texts must match, as must the look-up of every section and key
      // pair.
      ASSERT_EQ(doc.Text(), plain.Text()) << "file:\n" << text << "changes: " << done;
      for (const char *s : kSections)
        for (const char *k : kKeys)
          ASSERT_EQ(doc.Get(s, k), plain.Get(s, k)) << s << "/" << k << " in\n" << text << "changes: " << done;
    }
  }
}

TEST(ProfileDocument, DamagedFileIsReadWhereItParsesAndSurvivesASave) {
  TempDir dir;
  // This makes a single line of one MiB.
  std::string longLine(1 << 20, 'x');
  // The explicit length keeps the NUL byte; this line also holds '=' and bytes above 7Fh.
  std::string binary("\x01\xff\x00\x7f=\x80", 6);
  // "[Main" lacks its ']', so it is no header, and "lost=1" lies in no section. The file also
  // holds a duplicate k, a line without '=' and a last line without a line end.
  std::string damaged =
      "[Main\nlost=1\n[Main]\n" + binary + "\nk=first\nk=second\n" + longLine + "\nno equals sign\n[Tail]\nlast=end";
  std::string file = dir.Write("d.ini", damaged);

  ProfileDocument doc(file);
  EXPECT_EQ(doc.Get("Main", "k"), "first");  // the first of duplicate keys counts
  EXPECT_EQ(doc.Get("Tail", "last"), "end"); // no final line end
  doc.Set("Main", "new", "1");
  doc.Set("Main", "k", "changed");
  ASSERT_TRUE(doc.Save());

  std::string text = dir.Read("d.ini");
  // Every line that was not changed is written back; "last=end\n" shows the missing line end
  // added.
  for (const std::string &kept : {std::string("[Main\nlost=1\n"), binary, std::string("k=second\n"), longLine,
                                  std::string("no equals sign\n"), std::string("last=end\n")})
    EXPECT_NE(text.find(kept), std::string::npos) << kept.substr(0, 20);
  EXPECT_NE(text.find("k=changed\n"), std::string::npos);
  // A fresh document reads the new key from disk, in other case.
  EXPECT_EQ(ProfileDocument(file).Get("main", "NEW"), "1");
}

TEST(ProfileDocument, SaveKeepsKeysAnotherWriterAdded) {
  TempDir dir;
  std::string file = dir.Write("s.ini", "[A]\nmine=0\n");
  // The document is loaded before the other writes, so Save must merge with what is now on disk
  // rather than write its own copy over it.
  ProfileDocument doc(file);
  ASSERT_TRUE(WritePrivateProfileString("A", "theirs", "7", file));
  ASSERT_TRUE(WritePrivateProfileString("B", "other", "8", file));
  doc.Set("A", "mine", "1");
  ASSERT_TRUE(doc.Save());
  EXPECT_EQ(GetProfileString("A", "theirs", "", file), "7");
  EXPECT_EQ(GetProfileString("B", "other", "", file), "8");
  EXPECT_EQ(GetProfileString("A", "mine", "", file), "1");
  // A successful save leaves no pending changes.
  EXPECT_FALSE(doc.HasChanges());
}

TEST(ProfileDocument, WriteProtectedFileIsLeftAlone) {
  TempDir dir;
  std::string file = dir.Write("ro.ini", "[A]\nk=old\n");
  // With only read permission the save fails, the change stays pending and the file is unchanged.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  ProfileDocument doc(file);
  doc.Set("A", "k", "new");
  EXPECT_FALSE(doc.Save());
  EXPECT_TRUE(doc.HasChanges());
  EXPECT_EQ(dir.Read("ro.ini"), "[A]\nk=old\n");
}

// What stands in a profile's place and is no regular file of a sane size is
// neither read (a pipe would block the reader for ever, a link to an endless
// device would fill the memory) nor replaced; a missing file is no refusal.
TEST(ProfileDocument, WhatIsNoRegularFileOfASaneSizeIsRefusedAndLeftAlone) {
  namespace fs = std::filesystem;
  // This is one byte past 16 MiB.
  constexpr uintmax_t kTooLarge = (uintmax_t(16) << 20) + 1;
  struct Case {
    const char *what;
    std::function<void(const std::string &path)> make;
    bool refused;
  };
  const Case cases[] = {
      {"a pipe", [](const std::string &path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, true},
      {"a link to an endless device", [](const std::string &path) { fs::create_symlink("/dev/zero", path); }, true},
      {"a folder", [](const std::string &path) { fs::create_directory(path); }, true},
      {"a file past the size limit",
       [](const std::string &path) {
         std::ofstream(path) << "[A]\nk=1\n";
         fs::resize_file(path, kTooLarge);
       },
       true},
      {"no file", [](const std::string &) {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "odd.ini";
    c.make(path);
    // symlink_status looks at a link itself, not at what it points to, so a replaced link would
    // show.
    const fs::file_status before = fs::symlink_status(path);
    ProfileDocument doc(path);
    // A missing file is not refused, and its Save creates it.
    EXPECT_EQ(doc.Refused(), c.refused);
    EXPECT_EQ(doc.Get("A", "k"), std::nullopt);
    doc.Set("A", "k", "2");
    EXPECT_EQ(doc.Save(), !c.refused);
    if (c.refused) {
      EXPECT_EQ(fs::symlink_status(path).type(), before.type());
      // The one-shot reader also finds nothing at a refused path.
      EXPECT_EQ(GetProfileString("A", "k", "none", path), "none");
    } else {
      EXPECT_EQ(GetProfileString("A", "k", "none", path), "2");
    }
  }
}

} // namespace
} // namespace tsw::plat
