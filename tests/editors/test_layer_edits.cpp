// The undo history of layer edits on its own: steps, merging, gestures, structural edits and
// the layers it keeps alive, and the project left byte-identical by an undone change.

#include "editors/LayerAccess.h"
#include "editors/LayerEdits.h"
#include "layers/ImageLayer.h"
#include "layers/ProjectFile.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Holds one project and the LayerEdits history over its layer list. Members are built in
// declaration order, so project must stay above edits, which binds to project.Layers when it is
// constructed.
struct Rig {
  TestDir dir;
  Project project;
  LayerEdits edits{project.Layers};
  // Every Restored signal in emission order, as (layer, place). Tests clear it before an Undo or
  // Redo whose report they check.
  std::vector<std::pair<TLayer*, EditPlace>> restored;

  Rig() {
    // Connected in the constructor so that the very first Undo or Redo is already recorded.
    QObject::connect(&edits, &LayerEdits::Restored,
                     [this](TLayer* l, const EditPlace& p) { restored.emplace_back(l, p); });
  }

  // Goes through edits, so the insertion at the front (index 0) is itself an undoable step
  // labelled "Add".
  TTextLayer* AddText(const QString& text, double ticks = 0) {
    auto layer = std::make_unique<TTextLayer>(QStringList{text});
    return static_cast<TTextLayer*>(
        edits.Insert(0, std::move(layer), QStringLiteral("Add"), EditPlace{ticks}));
  }

  // Saves to the same p.swp each time and reads it back. Tests compare these bytes to decide
  // whether two project states are the same.
  QByteArray Bytes() {
    const QString path = dir.file(QStringLiteral("p.swp"));
    QString error;
    EXPECT_TRUE(SaveProject(project, path, &error)) << error.toStdString();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // The tag decides merging: consecutive Position changes fold into one step until CloseMerging is
  // called, and a change with another tag starts a new step.
  void Move(TLayer* l, double x, EditTag tag = EditTag::Position, double ticks = 0) {
    edits.Change(l, tag, QStringLiteral("Move"), EditPlace{ticks},
                 [x](TLayer& layer) { static_cast<TTextLayer&>(layer).State.PosX = x; });
  }
};

// Each case gets a fresh Rig with the same three layers. It checks that the edit changes the saved
// bytes, that one Undo gives back exactly the earlier bytes and leaves nothing more to undo, and
// that Redo reproduces the changed bytes.
TEST(LayerEdits, EachKindOfChangeIsUndoneToTheSameBytes) {
  // Each case changes a project of three layers (text with keys, picture, shape) one way.
  using Edit = std::function<void(Rig&)>;
  struct Case {
    const char* name;
    Edit edit;
  } cases[] = {
      {"text",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(0), EditTag::Text, QString(), {}, [](TLayer& l) {
           static_cast<TTextLayer&>(l).Lines = QStringList{"a", "b"};
         });
       }},
      {"style",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(0), EditTag::Style, QString(), {}, [](TLayer& l) {
           auto& s = static_cast<TTextLayer&>(l).State;
           s.Bold = 1;
           s.FontName = QStringLiteral("Serif");
           s.ArcStart = 270;
         });
       }},
      {"add key",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(0), EditTag::None, QString(), {},
                        [](TLayer& l) { AddKeyAt(l, 3000000); });
       }},
      {"move key",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(0), EditTag::None, QString(), {}, [](TLayer& l) {
           // Moving key 0 to 2.5 s puts it after the key at 2 s, so sorting reorders them. Undo
           // must restore the original order as well as the time.
           SetKeyTime(l, 0, 2500000);
           SortLayerKeys(l);
         });
       }},
      {"delete key",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(0), EditTag::None, QString(), {},
                        [](TLayer& l) { RemoveKey(l, 0); });
       }},
      {"key values",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(0), EditTag::Opacity, QString(), {}, [](TLayer& l) {
           KeyedValues v;
           v.Opacity = 3;
           // Only the opacity field of key 1 is written from v.
           WriteKeyed(l, 1, KeyedField::Opacity, v);
         });
       }},
      {"visibility",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(1), EditTag::None, QString(), {},
                        [](TLayer& l) { l.Visible = 0; });
       }},
      {"picture",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(1), EditTag::None, QString(), {}, [](TLayer& l) {
           auto& p = static_cast<TImageLayer&>(l);
           // Swaps in a 7 x 5 bitmap, so the step must keep the old picture to put it back.
           p.Picture = TFastBMP(7, 5);
           p.FileName = QStringLiteral("/nowhere/else.png");
           p.State.BlendMode = 4;
         });
       }},
      {"shape points",
       [](Rig& r) {
         r.edits.Change(r.project.Layers.At(2), EditTag::None, QString(), {}, [](TLayer& l) {
           static_cast<TSignLayer&>(l).State.Points.push_back(MakeFixedPoint(5.5, 6.25));
         });
       }},
      {"insert", [](Rig& r) { r.AddText(QStringLiteral("new")); }},
      {"delete top", [](Rig& r) { r.edits.Remove(0, QString(), {}); }},
      {"delete bottom", [](Rig& r) { r.edits.Remove(2, QString(), {}); }},
      {"move up", [](Rig& r) { r.edits.MoveUp(2, {}); }},
      {"move down", [](Rig& r) { r.edits.MoveDown(0, {}); }},
      {"gesture over two layers",
       [](Rig& r) {
         // A gesture that touches two layers still has to be a single step, because the loop
         // allows exactly one Undo.
         r.edits.BeginGesture(QStringLiteral("both"));
         r.Move(r.project.Layers.At(0), 77);
         r.edits.Change(r.project.Layers.At(1), EditTag::None, QString(), {},
                        [](TLayer& l) { l.Visible = 0; });
         r.edits.EndGesture({});
       }},
  };
  // The setup goes straight to the layer list and bypasses edits, so the history starts empty.
  // That is what lets CanUndo be false after one Undo.
  for (const Case& c : cases) {
    Rig r;
    auto shape = std::make_unique<TSignLayer>(kShapeRectangle);
    shape->State.Points = {MakeFixedPoint(1, 2), MakeFixedPoint(30, 40)};
    r.project.Layers.Append(std::move(shape));
    // InsertFront places each new layer on top. The final order is text (0), picture (1), shape
    // (2).
    r.project.Layers.InsertFront(
        std::make_unique<TImageLayer>(DefaultPicture(), QString(), DefaultPictureMask()));
    auto text = std::make_unique<TTextLayer>(QStringList{QStringLiteral("keyed")});
    text->State.KeyTime = 1000000;
    // AddKey stores the current State at KeyTime. PosX changes before the second key, so the two
    // keys differ.
    text->AddKey();
    text->State.KeyTime = 2000000;
    text->State.PosX = 60;
    text->AddKey();
    r.project.Layers.InsertFront(std::move(text));
    const QByteArray before = r.Bytes();
    c.edit(r);
    const QByteArray changed = r.Bytes();
    EXPECT_NE(changed, before) << c.name;
    ASSERT_TRUE(r.edits.CanUndo()) << c.name;
    r.edits.Undo();
    EXPECT_EQ(r.Bytes(), before) << c.name;
    // This proves the edit made exactly one step.
    EXPECT_FALSE(r.edits.CanUndo()) << c.name;
    r.edits.Redo();
    EXPECT_EQ(r.Bytes(), changed) << c.name;
  }
}

TEST(LayerEdits, ConsecutiveChangesMergeUntilClosed) {
  Rig r;
  TTextLayer* t = r.AddText(QStringLiteral("m"));
  // The count already includes the step from the insertion.
  const int base = r.edits.Stack()->count();
  r.Move(t, 11);
  r.Move(t, 12);
  r.Move(t, 13);
  EXPECT_EQ(r.edits.Stack()->count(), base + 1);
  r.edits.CloseMerging();
  r.Move(t, 14);
  EXPECT_EQ(r.edits.Stack()->count(), base + 2);
  r.Move(t, 15, EditTag::Opacity);  // another kind of change: a step of its own
  EXPECT_EQ(r.edits.Stack()->count(), base + 3);
  r.edits.Undo();
  // The third Undo reverts the whole merged step 11, 12, 13 at once, back to the new layer's
  // starting PosX of 10.
  EXPECT_EQ(t->State.PosX, 14);
  r.edits.Undo();
  EXPECT_EQ(t->State.PosX, 13);
  r.edits.Undo();
  EXPECT_EQ(t->State.PosX, 10);
}

TEST(LayerEdits, ChangesThatChangeNothingLeaveNoStep) {
  Rig r;
  TTextLayer* t = r.AddText(QStringLiteral("same"));
  const int base = r.edits.Stack()->count();
  // Setting PosX to the value it already has must not create a step.
  r.Move(t, t->State.PosX);
  EXPECT_EQ(r.edits.Stack()->count(), base);
  // What a redraw writes (the painted area, SelKey) is no edit.
  r.edits.Change(t, EditTag::None, QString(), {}, [](TLayer& l) {
    auto& s = static_cast<TTextLayer&>(l).State;
    // Fields written by a redraw are left out of the comparison that decides whether anything
    // changed.
    s.DrawRect = {1, 2, 3, 4};
    s.SelKey = 5;
  });
  EXPECT_EQ(r.edits.Stack()->count(), base);
  // Typed away and back within one merged step: the step goes.
  r.Move(t, 50);
  r.Move(t, 10);
  EXPECT_EQ(r.edits.Stack()->count(), base);
  // The same holds for a gesture that ends where it began.
  r.edits.BeginGesture(QStringLiteral("nothing"));
  r.Move(t, 80);
  r.Move(t, 10);
  r.edits.EndGesture({});
  EXPECT_EQ(r.edits.Stack()->count(), base);
  // A layer not in the list is not touched.
  TTextLayer stray(QStringList{QStringLiteral("x")});
  // Change returns false for a layer outside the list and does not run the functor, so Visible
  // stays 1.
  EXPECT_FALSE(r.edits.Change(&stray, EditTag::None, QString(), {}, [](TLayer& l) { l.Visible = 0; }));
  EXPECT_EQ(stray.Visible, 1);
}

TEST(LayerEdits, AGestureIsOneStepAndCancelPutsItBack) {
  Rig r;
  TTextLayer* t = r.AddText(QStringLiteral("g"));
  const int base = r.edits.Stack()->count();
  r.edits.BeginGesture(QStringLiteral("drag"));
  // Gestures nest: only the outermost EndGesture closes the step, and its label ("drag") is the
  // one the step takes.
  r.edits.BeginGesture(QStringLiteral("inner"));  // nested: still one gesture
  // Each move carries its own tick as its place, from 11 to 39.
  for (int x = 11; x < 40; ++x) r.Move(t, x, EditTag::Position, x);
  r.edits.EndGesture(EditPlace{99});
  EXPECT_TRUE(r.edits.InGesture());
  EXPECT_FALSE(r.edits.CanUndo());  // not while a gesture is open
  r.edits.EndGesture(EditPlace{99});
  EXPECT_EQ(r.edits.Stack()->count(), base + 1);
  EXPECT_EQ(r.edits.Stack()->undoText(), QStringLiteral("drag"));
  r.restored.clear();
  r.edits.Undo();
  EXPECT_EQ(t->State.PosX, 10);
  ASSERT_EQ(r.restored.size(), 1u);
  EXPECT_EQ(r.restored[0].first, t);
  // Undo reports the place of the gesture's first change, while Redo (below) reports the place
  // given to the closing EndGesture.
  EXPECT_EQ(r.restored[0].second.Ticks, 11);  // where the gesture's first change was made
  r.edits.Redo();
  EXPECT_EQ(t->State.PosX, 39);
  EXPECT_EQ(r.restored.back().second.Ticks, 99);
  r.edits.BeginGesture(QStringLiteral("dialog"));
  r.Move(t, 70);
  // Cancelling reverts what happened inside the gesture (PosX 70 back to 39) and leaves no step.
  r.edits.CancelGesture();
  EXPECT_EQ(t->State.PosX, 39);
  EXPECT_FALSE(r.edits.InGesture());
  EXPECT_EQ(r.edits.Stack()->count(), base + 1);
}

// The history keeps a removed layer alive. Dispose runs only when no remaining step can bring the
// layer back.
TEST(LayerEdits, DeletedLayersLiveOnWhileTheirDeletionCanBeUndone) {
  // A layer that records its disposal.
  struct Watched : TTextLayer {
    bool* disposed;
    Watched(bool* d) : TTextLayer(QStringList{QStringLiteral("w")}), disposed(d) {}
    void Dispose() override {
      *disposed = true;
      TTextLayer::Dispose();
    }
  };
  bool disposed = false;
  {
    Rig r;
    TLayer* w = r.edits.Insert(0, std::make_unique<Watched>(&disposed), QString(), {});
    r.AddText(QStringLiteral("other"));
    // AddText put "other" at 0, so the watched layer sits at index 1.
    r.edits.Remove(1, QString(), {});
    EXPECT_FALSE(disposed);
    EXPECT_EQ(r.project.Layers.IndexOf(w), -1);
    r.edits.Undo();
    EXPECT_EQ(r.project.Layers.IndexOf(w), 1);  // the very same object, at its place
    EXPECT_EQ(r.restored.back().first, w);
    r.edits.Redo();
    EXPECT_FALSE(disposed);
    // A new edit drops the redo steps; the deletion stays undoable until the history goes.
    r.Move(r.project.Layers.At(0), 33);
    EXPECT_FALSE(disposed);
    // Clearing the history drops the step that owned the deleted layer, which disposes it.
    r.edits.Clear();
    EXPECT_TRUE(disposed);
  }
  // An undone insertion that is dropped disposes its layer too.
  disposed = false;
  {
    Rig r;
    r.edits.Insert(0, std::make_unique<Watched>(&disposed), QString(), {});
    r.edits.Undo();
    EXPECT_TRUE(r.project.Layers.IsEmpty());
    EXPECT_FALSE(disposed);
    // Inserting discards the redo step that holds the undone insertion, and its layer is disposed
    // with it.
    r.AddText(QStringLiteral("new"));  // drops the redo step holding the layer
    EXPECT_TRUE(disposed);
  }
}

TEST(LayerEdits, AnInsertionWithdrawnLeavesNoStepAndDisposesItsLayer) {
  struct Watched : TSignLayer {
    bool* disposed;
    Watched(bool* d) : TSignLayer(kShapePolyline), disposed(d) {}
    void Dispose() override {
      *disposed = true;
      TSignLayer::Dispose();
    }
  };
  bool disposed = false;
  Rig r;
  TTextLayer* text = r.AddText(QStringLiteral("kept"));
  const QByteArray before = r.Bytes();
  TLayer* w = r.edits.Insert(0, std::make_unique<Watched>(&disposed), QStringLiteral("Add Shape"), {});
  // Only the newest insertion of that very layer can be withdrawn.
  EXPECT_FALSE(r.edits.WithdrawInsert(text));
  EXPECT_FALSE(r.edits.WithdrawInsert(nullptr));
  EXPECT_TRUE(r.edits.WithdrawInsert(w));
  EXPECT_TRUE(disposed);
  EXPECT_EQ(r.project.Layers.Count(), 1);
  // Only the text's insertion remains. The withdrawn step is not left behind as a redo step.
  EXPECT_EQ(r.edits.Stack()->count(), 1);
  EXPECT_FALSE(r.edits.CanRedo());
  // The Restored signal carries a null layer after a withdrawal.
  EXPECT_EQ(r.restored.back().first, nullptr);
  EXPECT_EQ(r.Bytes(), before);

  // Once another step came after it, or while a gesture is open, it stays.
  disposed = false;
  // Each of the following cases must leave the insertion, and the layer it owns, in place.
  w = r.edits.Insert(0, std::make_unique<Watched>(&disposed), QString(), {});
  r.Move(text, 40);
  EXPECT_FALSE(r.edits.WithdrawInsert(w));
  r.edits.Undo();
  EXPECT_FALSE(r.edits.WithdrawInsert(w));  // a redo step lies above it
  r.edits.Redo();
  r.edits.BeginGesture(QString());
  EXPECT_FALSE(r.edits.WithdrawInsert(w));
  r.edits.EndGesture({});
  EXPECT_FALSE(disposed);
  EXPECT_EQ(r.project.Layers.Count(), 2);
}

TEST(LayerEdits, MovesReportTheLayerTheUserMoved) {
  Rig r;
  // Each insertion goes to the front, so the order is a (0), b (1), c (2).
  TTextLayer* c = r.AddText(QStringLiteral("c"));
  TTextLayer* b = r.AddText(QStringLiteral("b"));
  TTextLayer* a = r.AddText(QStringLiteral("a"));
  EXPECT_TRUE(r.edits.MoveDown(0, {}));  // a goes below b
  // Moving the bottom layer down or the top layer up returns false and records no step.
  EXPECT_FALSE(r.edits.MoveDown(2, {}));
  EXPECT_FALSE(r.edits.MoveUp(0, {}));
  EXPECT_EQ(r.project.Layers.IndexOf(a), 1);
  r.restored.clear();
  r.edits.Undo();
  EXPECT_EQ(r.project.Layers.IndexOf(a), 0);
  // The report names the layer the user moved (a), not the one it swapped places with.
  EXPECT_EQ(r.restored.back().first, a);
  r.edits.Redo();
  EXPECT_EQ(r.restored.back().first, a);
  // From b, a, c, moving c up gives b, c, a.
  EXPECT_TRUE(r.edits.MoveUp(2, {}));  // c goes above a
  EXPECT_EQ(r.project.Layers.IndexOf(c), 1);
  EXPECT_EQ(r.project.Layers.IndexOf(b), 0);
  r.edits.Undo();
  r.edits.Undo();
  EXPECT_EQ(r.project.Layers.IndexOf(a), 0);
  EXPECT_EQ(r.project.Layers.IndexOf(b), 1);
  EXPECT_EQ(r.project.Layers.IndexOf(c), 2);
}

TEST(LayerEdits, EveryStepOfAPictureLayerComesBack) {
  Rig r;
  auto layer = std::make_unique<TImageLayer>(DefaultPicture(), QString(), DefaultPictureMask());
  layer->Picture = TFastBMP(400, 300);
  TLayer* p = r.edits.Insert(0, std::move(layer), QString(), {});
  // Each change is a separate step: the undo loop below steps back one value at a time.
  for (int i = 0; i < 50; ++i) {
    r.edits.Change(p, EditTag::None, QString(), {},
                   [i](TLayer& l) { static_cast<TImageLayer&>(l).State.Opacity = 200 - i; });
  }
  // The steps share the unchanged picture between their copies; each state still comes back.
  for (int i = 49; i >= 0; --i) {
    r.edits.Undo();
    // The first Undo (i = 49) restores the value from the change with i = 48, which is 200 - 48 =
    // 152. The last Undo (i = 0) restores the starting opacity of 255.
    EXPECT_EQ(static_cast<TImageLayer*>(p)->State.Opacity, i == 0 ? 255 : 200 - (i - 1));
  }
  EXPECT_EQ(static_cast<TImageLayer*>(p)->Picture.Width(), 400);
}

}  // namespace
