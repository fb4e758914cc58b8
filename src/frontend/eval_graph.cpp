#include "frontend/eval_graph.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace frontend {

namespace {

constexpr int kRowsPerSide = 10;         // half a pawn per row
constexpr int kRowStep = kGraphClip / kRowsPerSide;

int Clipped(int centipawns) { return std::clamp(centipawns, -kGraphClip, kGraphClip); }

char MarkOf(Grade grade) {
  switch (grade) {
    case Grade::Inaccuracy: return 'i';
    case Grade::Mistake: return 'M';
    case Grade::Blunder: return 'B';
    case Grade::None: break;
  }
  return '#';
}

// Text as it may stand in SVG character data or an attribute.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters are not allowed in XML 1.0 text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string MoveLabel(const ReviewedMove& move) {
  char text[40];
  std::snprintf(text, sizeof text, "%d%s %s%s", move.move_number, move.white ? "." : "...",
                move.san.c_str(), GradeSymbol(move.grade));
  return text;
}

}  // namespace

const char* GradeSymbol(Grade grade) {
  switch (grade) {
    case Grade::Inaccuracy: return "?!";
    case Grade::Mistake: return "?";
    case Grade::Blunder: return "??";
    case Grade::None: break;
  }
  return "";
}

std::vector<std::string> TextGraph(const GameReview& review, int width) {
  const int plies = static_cast<int>(review.moves.size());
  std::vector<std::string> lines;
  if (plies == 0 || width <= 0) return lines;
  // Long games put several moves in a column: its value is the last one's, its mark the worst.
  const int group = (plies + width - 1) / width;
  const int columns = (plies + group - 1) / group;
  std::vector<int> value(static_cast<std::size_t>(columns));
  std::vector<Grade> mark(static_cast<std::size_t>(columns), Grade::None);
  for (int c = 0; c < columns; ++c) {
    const int last = std::min(plies, (c + 1) * group) - 1;
    value[static_cast<std::size_t>(c)] = Clipped(review.moves[static_cast<std::size_t>(last)].eval_after);
    for (int i = c * group; i <= last; ++i)
      mark[static_cast<std::size_t>(c)] =
          std::max(mark[static_cast<std::size_t>(c)], review.moves[static_cast<std::size_t>(i)].grade);
  }
  // A column's bar reaches the row nearest its value; a graded move is marked at the bar's tip.
  auto rows_of = [](int centipawns) {
    return (std::abs(centipawns) + kRowStep / 2) / kRowStep * (centipawns < 0 ? -1 : 1);
  };
  for (int row = kRowsPerSide; row >= -kRowsPerSide; --row) {
    char label[16] = "   ";
    if (row % 2 == 0) std::snprintf(label, sizeof label, "%+3d", row / 2);
    if (row == 0) std::snprintf(label, sizeof label, "  0");
    std::string line = std::string(label) + (row == 0 ? " +" : " |");
    for (int c = 0; c < columns; ++c) {
      const int bar = rows_of(value[static_cast<std::size_t>(c)]);
      const int tip = bar;
      const bool filled = (row > 0 && bar >= row) || (row < 0 && bar <= row);
      char cell = row == 0 ? '-' : ' ';
      if (filled) cell = '#';
      if (mark[static_cast<std::size_t>(c)] != Grade::None && row == tip)
        cell = MarkOf(mark[static_cast<std::size_t>(c)]);
      line += cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  // Move numbers under the axis, every ten moves.
  std::string numbers(5 + static_cast<std::size_t>(columns), ' ');
  for (int c = 0; c < columns; ++c) {
    const ReviewedMove& move = review.moves[static_cast<std::size_t>(c * group)];
    if (!move.white || move.move_number % 10 != 0) continue;
    const std::string text = std::to_string(move.move_number);
    const std::size_t at = 5 + static_cast<std::size_t>(c);
    if (at + text.size() <= numbers.size() + 4 && numbers.compare(at > 0 ? at - 1 : 0, 1, " ") == 0) {
      if (numbers.size() < at + text.size()) numbers.resize(at + text.size(), ' ');
      numbers.replace(at, text.size(), text);
    }
  }
  while (!numbers.empty() && numbers.back() == ' ') numbers.pop_back();
  lines.push_back(numbers);
  if (group > 1) lines.push_back("     (" + std::to_string(group) + " moves a column)");
  lines.push_back("     White's advantage up, Black's down, in pawns; i inaccuracy, M mistake, B blunder");
  return lines;
}

namespace {

// The SVG page: panels of one game each, stacked; a panel's plot below its title.
constexpr int kWidth = 800, kPanel = 300, kLeft = 50, kRight = 20, kTop = 40, kPlot = 220;
constexpr int kPlotWidth = kWidth - kLeft - kRight;

// Where one game's plies and values stand in its panel.
struct Panel {
  int top;   // the plot's upper edge
  int zero;  // the line of an even game
  int plies;
  double X(int ply) const {
    return kLeft + (plies > 0 ? static_cast<double>(kPlotWidth) * (ply + 1) / plies : 0.0);
  }
  double Y(int centipawns) const {
    return zero - static_cast<double>(Clipped(centipawns)) * (kPlot / 2) / kGraphClip;
  }
};

// The title, the plot's frame and a line at each pawn of advantage.
void WritePanelFrame(std::FILE* file, const GameReview& review, const Panel& panel) {
  std::fprintf(file, "<g>\n<text x=\"%d\" y=\"%d\" font-size=\"15\">%s</text>\n", kLeft,
               panel.top - 14, XmlEscaped(review.title).c_str());
  std::fprintf(file, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f3f3f3\" "
               "stroke=\"#999999\"/>\n", kLeft, panel.top, kPlotWidth, kPlot);
  for (int pawns = -5; pawns <= 5; ++pawns) {
    const double y = panel.Y(pawns * 100);
    std::fprintf(file, "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"%s\" "
                 "stroke-width=\"%s\"/>\n", kLeft, y, kLeft + kPlotWidth, y,
                 pawns == 0 ? "#555555" : "#dddddd", pawns == 0 ? "1.5" : "1");
    std::fprintf(file, "<text x=\"%d\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%+d</text>\n",
                 kLeft - 6, y + 4, pawns);
  }
}

// Move numbers under the plot, every ten moves.
void WriteMoveNumbers(std::FILE* file, const GameReview& review, const Panel& panel) {
  for (int i = 0; i < panel.plies; ++i) {
    const ReviewedMove& move = review.moves[static_cast<std::size_t>(i)];
    if (!move.white || move.move_number % 10 != 0) continue;
    std::fprintf(file, "<text x=\"%.1f\" y=\"%d\" font-size=\"11\" text-anchor=\"middle\">%d</text>\n",
                 panel.X(i), panel.top + kPlot + 16, move.move_number);
  }
}

// The advantage as an area between the curve and the zero line, from the start position.
void WriteCurve(std::FILE* file, const GameReview& review, const Panel& panel) {
  auto points = [&] {
    for (int i = 0; i < panel.plies; ++i)
      std::fprintf(file, " %.1f,%.1f", panel.X(i),
                   panel.Y(review.moves[static_cast<std::size_t>(i)].eval_after));
  };
  std::fprintf(file, "<polygon fill=\"#8fb3d9\" fill-opacity=\"0.6\" points=\"%d,%d", kLeft,
               panel.zero);
  points();
  std::fprintf(file, " %.1f,%d\"/>\n<polyline fill=\"none\" stroke=\"#1f4e79\" stroke-width=\"1.5\" "
               "points=\"%d,%d", panel.X(panel.plies - 1), panel.zero, kLeft, panel.zero);
  points();
  std::fprintf(file, "\"/>\n");
}

// A label's or a mark's place, to keep other labels off it.
struct Box {
  double left, right, baseline;
};

// The nearest baseline above or below the mark at (x, y) where a label `half_width` wide
// overlaps no box taken and stays inside the plot; just above the mark when there is none.
double LabelBaseline(const std::vector<Box>& taken, double x, double y, double half_width,
                     const Panel& panel) {
  for (int step = 0; step < 16; ++step) {
    const double candidate = step % 2 == 0 ? y - 8 - 6.0 * step : y + 16 + 6.0 * (step - 1);
    if (candidate < panel.top + 10 || candidate > panel.top + kPlot - 3) continue;
    bool free = true;
    for (const Box& box : taken)
      free = free && (x + half_width < box.left || x - half_width > box.right ||
                      std::abs(candidate - box.baseline) >= 11);
    if (free) return candidate;
  }
  return std::clamp<double>(y - 8, panel.top + 10, panel.top + kPlot - 3);
}

// A coloured mark at each graded move, with its label and the better move in its tooltip.
void WriteGradeMarks(std::FILE* file, const GameReview& review, const Panel& panel) {
  std::vector<Box> taken;
  for (int i = 0; i < panel.plies; ++i)
    if (review.moves[static_cast<std::size_t>(i)].grade != Grade::None)
      taken.push_back(Box{panel.X(i) - 5, panel.X(i) + 5,
                          panel.Y(review.moves[static_cast<std::size_t>(i)].eval_after) + 4});
  for (int i = 0; i < panel.plies; ++i) {
    const ReviewedMove& move = review.moves[static_cast<std::size_t>(i)];
    if (move.grade == Grade::None) continue;
    const char* colour = move.grade == Grade::Blunder   ? "#d62728"
                         : move.grade == Grade::Mistake ? "#ff7f0e"
                                                        : "#e6c200";
    const double x = panel.X(i), y = panel.Y(move.eval_after);
    const std::string label = XmlEscaped(MoveLabel(move));
    std::string better;
    if (!move.best_san.empty()) better = XmlEscaped(", better " + move.best_san);
    std::fprintf(file, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4.5\" fill=\"%s\" stroke=\"#333333\">"
                 "<title>%s (%s)%s</title></circle>\n", x, y, colour, label.c_str(),
                 XmlEscaped(move.eval_text).c_str(), better.c_str());
    const double half_width = 3.0 * static_cast<double>(label.size()) + 2;
    const double label_y = LabelBaseline(taken, x, y, half_width, panel);
    taken.push_back(Box{x - half_width, x + half_width, label_y});
    std::fprintf(file, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"middle\" "
                 "fill=\"%s\">%s</text>\n", x, label_y, colour, label.c_str());
  }
}

}  // namespace

bool WriteSvgGraph(const char* path, const std::vector<GameReview>& reviews) {
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return false;
  const int panels = std::max<int>(1, static_cast<int>(reviews.size()));
  std::fprintf(file,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n"
               "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
               kWidth, panels * kPanel, kWidth, panels * kPanel);
  for (std::size_t p = 0; p < reviews.size(); ++p) {
    const GameReview& review = reviews[p];
    const int top = static_cast<int>(p) * kPanel + kTop;
    const Panel panel{top, top + kPlot / 2, static_cast<int>(review.moves.size())};
    WritePanelFrame(file, review, panel);
    if (panel.plies == 0) {
      std::fprintf(file, "<text x=\"%d\" y=\"%d\" font-size=\"13\">no moves</text>\n</g>\n",
                   kLeft + 10, panel.zero - 6);
      continue;
    }
    WriteMoveNumbers(file, review, panel);
    WriteCurve(file, review, panel);
    WriteGradeMarks(file, review, panel);
    std::fprintf(file, "</g>\n");
  }
  std::fprintf(file, "</svg>\n");
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (std::fclose(file) != 0 || failed) {
    errno = failed ? error : errno;
    return false;
  }
  return true;
}

}  // namespace frontend
