// The default names that a file of the 16-bit stream (before 2.0) gives its unnamed objects
// when the load completes: each prefix continues its numbering past every name the file
// holds, points and segments get name labels that show their new names, and the display
// texts of terms show the names of the objects they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/FileIO.h"
#include "control/LegacyFileIO.h"
#include "model/RezObjListe.h"
#include "model/terms/TBaum.h"
#include "objects/AngleLines.h"
#include "objects/RezCircle.h"
#include "objects/RezText.h"
#include "support/ConstructionFileTest.h"
#include "support/LegacyFiles.h"

namespace {

using legacy::TObject;

TObject Point(int id, const std::string& name, double x, double y) {
  TObject o;
  o.kind = "TGPoint";
  o.id = id;
  o.name = name;
  o.shape = 0;
  o.x = x;
  o.y = y;
  return o;
}

TObject Through(const std::string& kind, int id, const std::string& name, std::vector<int> parents) {
  TObject o;
  o.kind = kind;
  o.id = id;
  o.name = name;
  o.parents = std::move(parents);
  o.x1 = 220;
  o.y1 = 130;
  o.x2 = 260;
  o.y2 = 110;
  o.radius = 40;
  return o;
}

// The term x(P) of the object numbered `id`: an x coordinate node over the number node.
legacy::TTerm XOf(int id) {
  legacy::TTerm t;
  t.text = "x(P)";
  t.nodes = {{26, 1, -1, 1}, {0, static_cast<double>(id), -1, -1}};
  return t;
}

// A drawing of version 1.5 of the coordinate system (ids 1 to 5) and `objects`, each
// object listed as a child of its parents.
std::string DrawingOf(std::vector<TObject> objects) {
  legacy::TDrawing d;
  d.header = "VESTRA 1.5";
  d.objects = legacy::CoordinateSystem(true);
  d.objects[0].x = 200;
  d.objects[0].y = 150;
  int largest = 5;
  for (TObject& o : objects) {
    largest = std::max(largest, o.id);
    d.objects.push_back(std::move(o));
  }
  d.idCounter = largest + 1;
  legacy::LinkChildren(d.objects);
  return legacy::WriteFile(d);
}

// One line per object of the construction, in list order: class, id, name and state bits
// (hexadecimal); a name label adds the id of its object and its text, a term object its
// display text. The construction's next id closes the list.
std::vector<std::string> Rows(const TRezObjListe& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.Count(); ++i) {
    const TRezObj* o = list.Get(i);
    char flags[16];
    std::snprintf(flags, sizeof flags, " %X", static_cast<unsigned>(o->Flags));
    std::string row =
        std::string(o->ClassType().NameView()) + " " + std::to_string(o->Id) + " " + o->GetName() + flags;
    if (o->IsNameLabel()) {
      const TRezObj* of = o->Parents.Get(0);
      row += " of " + (of ? std::to_string(of->Id) : std::string("-")) + " \"" +
             static_cast<const TGName*>(o)->Text + "\"";
    }
    if (const auto* c = dynamic_cast<const TGXCircle*>(o)) row += " r=" + c->RadiusTerm->Text;
    if (const auto* l = dynamic_cast<const TGXLine*>(o)) row += " w=" + l->AngleTerm->Text;
    rows.push_back(row);
  }
  rows.push_back("next id " + std::to_string(list.IdCounter));
  return rows;
}

using LegacyNamesTest = ConstructionFileTest;

// A stored name label of the object numbered `of`.
TObject Label(int id, const std::string& name, int of) {
  TObject o;
  o.kind = "TGName";
  o.id = id;
  o.name = name;
  o.parents = {of};
  o.x = 250;
  o.y = 100;
  o.offsetX = 0.2;
  o.box[0] = 250;
  o.box[1] = 100;
  o.box[2] = 262;
  o.box[3] = 112;
  return o;
}

// A small file whose named objects take names the defaults would give (one of them stored
// behind the objects that skip it), with terms naming an unnamed object before and after
// it is named, and unnamed points with stored labels (one marked as labelled, one not, one
// label unnamed itself): every name, label and term text as the load gives them.
TEST_F(LegacyNamesTest, UnnamedObjectsOfAnOlderFileGetTheirDefaultNames) {
  TObject xc = Through("TGXCircle", 13, "", {6});
  xc.terms = {XOf(15)};
  TObject xl = Through("TGXLine", 14, "g7", {6, 8});
  xl.angle = 0.5;
  xl.terms = {XOf(8)};
  TObject labelled = Point(16, "", 330, 120);
  labelled.flags |= 0x4;
  const std::string bytes = DrawingOf({
      Point(6, "", 240, 110),
      Point(7, "P2", 260, 130),
      Point(8, "", 280, 110),
      Point(9, "", 300, 130),
      Through("TGShortLine", 10, "", {6, 8}),
      Through("TGShortLine", 11, "s1", {8, 9}),
      Through("TGCircle", 12, "Name2", {6, 9}),
      xc,
      xl,
      labelled,
      Label(17, "Name9", 16),
      Point(18, "", 340, 130),
      Label(19, "", 18),
      Point(15, "", 320, 110),
  });
  ASSERT_EQ(ReadBinaryConstructionData(bytes, current), kLoadOk);
  // The circle stands behind the point its term names (parents first); the label the
  // point 18 was given anew found the stored one as its twin, which stays, and its name
  // Name7 is spent.
  const std::vector<std::string> expected = {
      "TGOrigin 1 O 3200",
      "TGAxis 2 xa 3200",
      "TGAxis 3 ya 3200",
      "TGaugePoint 4 X_1 3000",
      "TGaugePoint 5 Y_1 3000",
      "TGPoint 6 P1 3204",
      "TGPoint 7 P2 3200",
      "TGPoint 8 P3 3204",
      "TGPoint 9 P4 3204",
      "TGShortLine 10 s2 3204",
      "TGShortLine 11 s1 3200",
      "TGCircle 12 Name2 3200",
      "TGXLine 14 g7 3200 w=x(P3)",
      "TGPoint 16 P5 3204",
      "TGName 17 Name9 3200 of 16 \"\"",
      "TGPoint 18 P6 3204",
      "TGName 19 Name8 3200 of 18 \"\"",
      "TGPoint 15 P7 3204",
      "TGXCircle 13 k1 3204 r=x(P7)",
      "TGName 20 Name1 3200 of 6 \"P1\"",
      "TGName 21 Name3 3200 of 8 \"P3\"",
      "TGName 22 Name4 3200 of 9 \"P4\"",
      "TGName 23 Name5 3200 of 10 \"s2\"",
      "TGName 24 Name6 3200 of 13 \"k1\"",
      "TGName 25 Name10 3200 of 15 \"P7\"",
      "next id 26",
  };
  EXPECT_EQ(Rows(*current), expected);
}

// Many unnamed points and segments among named ones that take default names of either
// prefix and of the labels: the names follow the numbering of each prefix, skipping every
// name taken, in the order of the file, each label's right behind its object's.
TEST_F(LegacyNamesTest, ManyUnnamedObjectsAreNumberedInFileOrder) {
  constexpr int kPoints = 300;
  std::vector<TObject> objects;
  int id = 6;
  std::vector<int> pointIds;
  for (int k = 0; k < kPoints; ++k) {
    // Every seventh point bears a name that a later default would take.
    const std::string name = k % 7 == 3 ? "P" + std::to_string(k + 5) : k % 50 == 10 ? "Name" + std::to_string(k) : "";
    pointIds.push_back(id);
    objects.push_back(Point(id++, name, 20 + k % 300, 20 + k / 300));
  }
  for (int k = 0; k + 1 < kPoints; k += 2) {
    const std::string name = k % 22 == 4 ? "s" + std::to_string(k / 2 + 2) : "";
    objects.push_back(Through("TGShortLine", id++, name, {pointIds[k], pointIds[k + 1]}));
  }
  // A circle whose radius term names the last point, which is unnamed.
  const int lastPoint = id + 1;
  TObject xc = Through("TGXCircle", id++, "", {pointIds[0]});
  xc.terms = {XOf(lastPoint)};
  objects.push_back(xc);
  objects.push_back(Point(id++, "", 400, 200));

  // The names expected: each unnamed object in file order takes its prefix's next number
  // not borne by any object, and a label (points, segments and circles get one) the next
  // of "Name".
  std::set<std::string> taken = {"O", "xa", "ya", "X_1", "Y_1"};
  for (const TObject& o : objects)
    if (!o.name.empty()) taken.insert(o.name);
  std::map<std::string, int> counters;
  auto next = [&](const std::string& prefix) {
    int n = counters.count(prefix) ? counters[prefix] : 1;
    while (taken.count(prefix + std::to_string(n))) ++n;
    counters[prefix] = n + 1;
    taken.insert(prefix + std::to_string(n));
    return prefix + std::to_string(n);
  };
  const std::map<std::string, std::string> prefixes = {{"TGPoint", "P"}, {"TGShortLine", "s"}, {"TGXCircle", "k"}};
  std::map<int, std::string> names;   // by id
  std::map<int, std::string> labels;  // the label's name by the id of its object
  for (const TObject& o : objects) {
    names[o.id] = o.name;
    if (!o.name.empty()) continue;
    names[o.id] = next(prefixes.at(o.kind));
    labels[o.id] = next("Name");
  }

  ASSERT_EQ(ReadBinaryConstructionData(DrawingOf(objects), current), kLoadOk);
  std::map<int, std::string> labelsFound;
  int fileObjects = 0;
  for (int i = 0; i < current->Count(); ++i) {
    const TRezObj* o = current->Get(i);
    if (o->IsNameLabel()) {
      const TRezObj* of = o->Parents.Get(0);
      ASSERT_NE(of, nullptr);
      EXPECT_EQ(static_cast<const TGName*>(o)->Text, names[of->Id]) << "label of " << of->Id;
      labelsFound[of->Id] = o->GetName();
      continue;
    }
    if (o->Id <= 5) continue;
    EXPECT_EQ(o->GetName(), names[o->Id]) << "object " << o->Id;
    // The lookups by name know the names given.
    EXPECT_EQ(current->FindByName(names[o->Id]), o) << names[o->Id];
    ++fileObjects;
  }
  EXPECT_EQ(fileObjects, static_cast<int>(objects.size()));
  EXPECT_EQ(labelsFound, labels);
  const auto* circle = dynamic_cast<const TGXCircle*>(current->FindById(xc.id));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->RadiusTerm->Text, "x(" + names[lastPoint] + ")");
}

}  // namespace
