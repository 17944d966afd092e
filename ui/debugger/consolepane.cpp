// The Console pane: the engine's command language, one line at a time, with
// the lines typed before (Up and Down) and completion of commands, labels and
// data names by any part of them (Tab). Every STOP line shows here, whichever
// key or menu ran the command, and every InfoBox line as a comment; the pane
// follows new lines unless it was scrolled up.
#include "debuggerpanes.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>
#include <memory>

#include "actions.h"
#include "commandprotocol.h"
#include "debuginfo.h"
#include "symbols.h"
#include "toolwindow.h"

namespace {

// Words offers these to the Tab completer, and nothing else here reads them. A word missing from
// the list is simply not completed, since Enter hands the typed line on to RunDebuggerLine without
// a look at this table.
const char* const CommandWords[] = {"step", "over", "out", "run", "runto", "back", "forward", "break", "watch",
                                    "delete", "disable", "enable", "list", "print", "set", "state", "where",
                                    "stack", "counts", "mark", "save", "load", "sym", "clock", "history", "help",
                                    "ram", "port", "pen", "host", "if", "hits"};

class TConsoleInput : public QLineEdit {
public:
    std::vector<QString> Typed;
    // Index into Typed of the line now shown. Typed.size() means none of them, the state after
    // each Enter; with three lines typed it is 3, and the first Up shows Typed[2].
    size_t Back = 0;

    TConsoleInput()
    {
        words_ = new QStringListModel(this);
        completer_ = new QCompleter(words_, this);
        completer_->setCaseSensitivity(Qt::CaseInsensitive);
        completer_->setFilterMode(Qt::MatchContains);
        // Attached with setWidget instead of QLineEdit::setCompleter, which would match and
        // replace the whole line. This way the class itself picks the prefix and inserts the word.
        completer_->setWidget(this);
        completer_->setCompletionMode(QCompleter::PopupCompletion);
        connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
                [this](const QString& word) { InsertWord(word); });
    }

    // Built anew at each Tab, because the labels and data names change when another firmware image
    // is loaded.
    void Words()
    {
        QStringList list;
        for (const char* w : CommandWords)
            list << QString::fromLatin1(w);
        for (const TSymbol& s : Symbols)
            list << QString::fromStdString(s.Name);
        for (const TDataName& d : DebugInfo.Names)
            list << QString::fromStdString(d.Name);
        // A name can stand both among the labels and among the data names; without this the popup
        // would show it twice.
        list.removeDuplicates();
        words_->setStringList(list);
    }

protected:
    bool event(QEvent* e) override
    {
        // Tab completes here instead of moving the focus.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
            Complete();
            // Reported as handled even when nothing was completed, so the focus stays in the
            // input. QWidget's own event handling would use Tab for a focus change before
            // keyPressEvent saw it.
            return true;
        }
        return QLineEdit::event(e);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Up && !Typed.empty()) {
            Back = Back > 0 ? Back - 1 : 0;
            setText(Typed[Back]);
            return;
        }
        if (event->key() == Qt::Key_Down && !Typed.empty()) {
            // Stops one past the newest line, where the input is emptied; Up in turn stops at the
            // oldest, index 0.
            Back = std::min(Back + 1, Typed.size());
            setText(Back < Typed.size() ? Typed[Back] : QString());
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    // The run of letters, digits and underscores that ends at the cursor. For "print RAM[HE" with
    // the cursor at the end it is "HE", as the bracket stops the walk; after a space it is empty.
    QString Prefix() const
    {
        const QString before = text().left(cursorPosition());
        qsizetype start = before.size();
        while (start > 0 && (before[start - 1].isLetterOrNumber() || before[start - 1] == QLatin1Char('_')))
            --start;
        return before.mid(start);
    }

    void Complete()
    {
        Words();
        const QString prefix = Prefix();
        // An empty prefix would match every word.
        if (prefix.isEmpty())
            return;
        completer_->setCompletionPrefix(prefix);
        if (completer_->completionCount() == 1) {
            InsertWord(completer_->currentCompletion());
            return;
        }
        completer_->complete();
    }

    // Replaces the prefix instead of adding to it, since a match may lie anywhere in the word:
    // "PEN" can become "SELPEN". In "break SEL if A==2" with the cursor at 9, the prefix has 3
    // letters, so "break " is kept, SELPEN and " if A==2" follow, and the cursor goes to 12.
    void InsertWord(const QString& word)
    {
        const QString prefix = Prefix();
        // Read before setText, which moves the cursor to the end of the line.
        const int at = cursorPosition();
        setText(text().left(at - prefix.size()) + word + text().mid(at));
        setCursorPosition(int(at - prefix.size() + word.size()));
    }

    QStringListModel* words_;
    QCompleter* completer_;
};

}  // namespace

void AddConsolePane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("ConsolePane"));
    auto* output = new QPlainTextEdit(pane);
    output->setObjectName(QStringLiteral("ConsoleOutput"));
    output->setReadOnly(true);
    // Beyond 5000 lines the oldest are dropped, so a long session does not grow without bound.
    output->setMaximumBlockCount(5000);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    output->setFont(mono);
    auto* input = new TConsoleInput;
    input->setObjectName(QStringLiteral("ConsoleInput"));
    input->setFont(mono);
    input->setPlaceholderText(QStringLiteral("help, break SELPEN if A==2, over, out, back, print RAM[30h] …"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(output, 1);
    layout->addWidget(input);
    // Following: the view was at its foot before the last line came (or was
    // taken there); a scroll up stops it until the foot is reached again.
    auto follow = std::make_shared<bool>(true);
    // True while the code itself moves the bar, so that such a move is not taken for the user's
    // scrolling. Both flags are shared pointers because the lambdas holding them outlive this
    // function.
    auto appending = std::make_shared<bool>(false);
    QScrollBar* bar = output->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::valueChanged, output, [bar, follow, appending](int value) {
        if (!*appending)
            *follow = value >= bar->maximum();
    });
    // The range also changes when the pane is resized or its lines wrap anew; a view that follows
    // is put back at the foot then too.
    QObject::connect(bar, &QScrollBar::rangeChanged, output, [bar, follow, appending](int, int maximum) {
        if (*follow) {
            *appending = true;
            bar->setValue(maximum);
            *appending = false;
        }
    });
    // What the InfoBox said before the Console was made, as it says it now.
    if (CommandWindowInfoText)
        for (const QString& line :
             QString::fromStdString(CommandWindowInfoText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            output->appendPlainText(QStringLiteral("# ") + line);
    ConsoleSink = [output, bar, follow, appending](const std::string& line) {
        *appending = true;
        output->appendPlainText(QString::fromStdString(line));
        if (*follow)
            bar->setValue(bar->maximum());
        *appending = false;
    };
    // The sink holds plain pointers to output and its scroll bar, so it must not outlive them.
    QObject::connect(output, &QObject::destroyed, [] { ConsoleSink = nullptr; });
    QObject::connect(input, &QLineEdit::returnPressed, pane, [input] {
        const QString line = input->text();
        if (line.trimmed().isEmpty())
            return;
        input->Typed.push_back(line);
        // Past the newest line again, so the next Up brings back the one just entered.
        input->Back = input->Typed.size();
        input->clear();
        RunCommand([line] { RunDebuggerLine(line.toStdString()); });
    });
    ToolWindowAddPane(pane, QStringLiteral("Console"));
}
