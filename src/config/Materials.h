#pragma once
// TForm4: the materials editor. Reads the instrument's 25 materials (a name and the
// coefficients a0, a1, a2, Ks) into a five-column grid and writes them back, each coefficient
// checked against the instrument's range before anything is sent.

#include "config/ConfigWindow.h"
#include "config/MaterialEntry.h"

#include <set>

namespace skeram {

class TForm4 : public ConfigEditor {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    void FormCreate();

    // Kinds 2 (read materials) and 4 (write materials).
    void handOff(const Step &step) override;

    // The materials of the table in its current order, at most 25.
    std::vector<Material> materials() const;

protected:
    void applyTexts() override;

private:
    void buildBlock();
    void closeWrite(bool statusShown); // statusShown: the error code has already set the status

    std::set<int> written_; // entries the running write has sent
};

} // namespace skeram
