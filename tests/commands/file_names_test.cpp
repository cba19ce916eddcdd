/*
 * Checks the string helpers behind saving a file: cleaning a file name, building the patterns and
 * default extension of a save dialog, and repairing broken UTF-8. The larger tests walk a table of
 * inputs and expected results and print the input on a mismatch, which points to the failing row.
 */
#include <gtest/gtest.h>

#include "lib/commands/sanitize_file_name.hpp"
#include "lib/commands/save_dialog_rules.hpp"
#include "lib/text/utf8.hpp"

namespace kalvo {
namespace {

// Replacement counts decoded characters, not bytes: five Arabic letters take ten bytes but give
// five underscores. An empty name or one of dots alone falls back to "document.bin", while "/"
// still yields "_".
TEST(SanitizeFileName, KeepsOneAsciiCharacterPerCharacter) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"kalvo_3f2a-91.pdf", "kalvo_3f2a-91.pdf"},
        {"Report 2024.csv", "Report_2024.csv"},
        {"تقرير.pdf", "_____.pdf"},
        {"C:\\Windows\\x.pdf", "C__Windows_x.pdf"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a\x01" "b\nc", "a_b_c"},
        {"\xF0\x9F\x96\xA8.pdf", "_.pdf"},     // one character of four bytes
        {"\xFF\xFE.pdf", "__.pdf"},           // two broken bytes
        {"\xE0\xA0.pdf", "_.pdf"},            // a cut-off sequence is one character
        {".hidden", ".hidden"},
        {"a..b", "a..b"},
        {"", "document.bin"},
        {".", "document.bin"},
        {"..", "document.bin"},
        {"...", "document.bin"},
        {"/", "_"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

// The part before the first dot decides, whatever its case, and its first character gives way to
// an underscore. COM and LPT count with exactly one digit after them, so "COM0.pdf" changes but
// "COM10.pdf" and "LPT.pdf" stay.
TEST(SanitizeFileName, NeverGivesANameWindowsKeepsForADevice) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"CON", "_ON"},
        {"con.pdf", "_on.pdf"},
        {"NUL", "_UL"},
        {"nul.tar.gz", "_ul.tar.gz"},
        {"Aux.txt", "_ux.txt"},
        {"PRN.", "_RN."},
        {"COM1", "_OM1"},
        {"com9.pdf", "_om9.pdf"},
        {"COM0.pdf", "_OM0.pdf"},
        {"LPT1", "_PT1"},
        {"lPt9.log", "_Pt9.log"},
        {"COM\xC2\xB9.pdf", "COM_.pdf"},  // a superscript digit is no ASCII: already "_"
        {"CON .pdf", "CON_.pdf"},
        {"CONSOLE.pdf", "CONSOLE.pdf"},
        {"COM10.pdf", "COM10.pdf"},
        {"LPT.pdf", "LPT.pdf"},
        {"kalvo_CON.pdf", "kalvo_CON.pdf"},
        {"a.CON", "a.CON"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << c.in;
}

TEST(SaveDialogRules, FilterPatternAndDefaultExtension) {
    EXPECT_EQ(save_filter_pattern({"csv"}), "*.csv");
    EXPECT_EQ(save_filter_pattern({"csv", "txt"}), "*.csv;*.txt");
    EXPECT_EQ(save_filter_pattern({}), "");
    EXPECT_EQ(save_filter_patterns({"csv"}), std::vector<std::string>{"*.csv"});
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(save_filter_patterns({"txt", "log"}), (std::vector<std::string>{"*.txt", "*.log"}));
    EXPECT_TRUE(save_filter_patterns({}).empty());

    // The first extension of the list is added when the last path component has none. A dot in a
    // folder name or at the start of the file name does not count, and a final dot is reused, not
    // doubled.
    const std::vector<std::string> csv{"csv"};
    const struct {
        std::string chosen;
        std::vector<std::string> extensions;
        std::string saved;
    } cases[] = {
        {"/home/a/report", csv, "/home/a/report.csv"},
        {"/home/a/report.csv", csv, "/home/a/report.csv"},
        {"/home/a/report.txt", csv, "/home/a/report.txt"},
        {"/home/a/report.", csv, "/home/a/report.csv"},
        {"/home/a/.hidden", csv, "/home/a/.hidden.csv"},
        {"/home/a.b/report", csv, "/home/a.b/report.csv"},
        {"/home/a/report", {"txt", "log"}, "/home/a/report.txt"},
        {"/home/a/report", {}, "/home/a/report"},
        {"/home/a/orders", {"csv", "txt"}, "/home/a/orders.csv"},
        {"/home/a/orders.txt", csv, "/home/a/orders.txt"},
        {"/home/a.b/orders", csv, "/home/a.b/orders.csv"},
        {"/home/a/orders", {}, "/home/a/orders"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_default_extension(c.chosen, c.extensions), c.saved) << c.chosen;
}

TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
    EXPECT_EQ(utf8_lossy("Windows 11 \xD9\x85"), "Windows 11 \xD9\x85");
    // The literal is split because a hex escape would take the following b as another digit.
    EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // ED allows no second byte above 9F, so A0 is not consumed with it; A0 and 80 cannot lead
    // either, which makes three replacements.
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
    EXPECT_EQ(utf8_lossy("\xF0\x9F\x96"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kalvo
