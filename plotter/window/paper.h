// The paper window: shows the mechanism model's off-screen paper, so nothing
// drawn is lost when the window is covered, minimised or hidden.
#pragma once

#include <QWidget>

class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool placed_ = false;
};

extern TForm2* Form2;

// Asks the paper window to repaint what the model drew since the last call.
// Every command ends with it, so the screen never lags behind the paper.
void FlushPaper();
