#pragma once
// "Unidade do modelo": for a model file without a unit, the size as read, the file's unit and (OBJ, STL) its up
// axis, with the luminaire's size in metres as it will come in.

#include "LibraryParts/MeshTypes.hpp"
#include "LightSources/ModelUnits.hpp"

#include "api/DG.hpp"

#include <cstdint>

namespace Kandelor {

class ModelUnitsDialog : public DG::ModalDialog,
                         public DG::PanelObserver,
                         public DG::ButtonItemObserver,
                         public DG::PopUpObserver,
                         public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32615;
    enum Items : std::int16_t {
        FileText = 3,
        SizeText = 5,
        UnitPopUp = 7,
        AxisLabel = 8,
        AxisPopUp = 9,
        ResultText = 11,
        ContinueButton = 12,
        CancelButton = 13,
    };

    // box: the model as read, in file units and the file's own axes.
    ModelUnitsDialog(const GS::UniString& fileText, const Archicad::Box3D& box, const Archicad::ModelFormatRules& rules,
                     const Archicad::ModelUnitChoice& initial);
    ~ModelUnitsDialog() override;

    const Archicad::ModelUnitChoice& Choice() const { return choice; }

    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void PopUpChanged(const DG::PopUpChangeEvent& event) override;

private:
    void ReadChoice();
    void UpdateResult();

    Archicad::Box3D box;
    Archicad::ModelFormatRules rules;
    Archicad::ModelUnitChoice choice;
    DG::StaticText fileText;
    DG::StaticText sizeText;
    DG::PopUp unitPopUp;
    DG::StaticText axisLabel;
    DG::PopUp axisPopUp;
    DG::StaticText resultText;
    DG::Button continueButton;
    DG::Button cancelButton;
};

// The size of a box as "a x b x c" with the given decimals and a decimal comma.
std::string BoxSizeText(double x, double y, double z, int decimals);

} // namespace Kandelor
