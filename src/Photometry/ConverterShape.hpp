#pragma once

// What Radiance's converter (ies2rad) turns into the light a photometry means. It reads the LM-63-2002 text this
// system writes and lays out only some photometric types, angle lists, openings and TILT data; anything else ends in
// an error of a later Radiance program ("bad brightdata", "bad number of dimensions", "bad format in data file") or of
// the converter itself ("illegal source dimensions"), or in light the data never gave: Radiance extrapolates a table
// past its ends in every direction the converted source emits into.

#include <string>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PhotometryRange.hpp"

namespace Kandelor::Photometry {

// Why the converter cannot make this photometry into the light it means, whatever its angle tables, as an error text
// naming the field; empty when it can. It takes:
// - photometric types C and B (type A it refuses);
// - an opening whose signs of length, width and height form a shape of LM-63 (see ToConverterForm);
// - TILT data of geometry 1, 2 or 3, with two or more angles, ascending from 0 to 90 or 180.
std::string ConverterShapeProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names);

// Why the converter cannot lay out the photometry's angle tables, as an error text naming the field; empty when it
// can. The calculation asks it of the tables as CompleteAngleTables leaves them. It takes:
// - at least two vertical angles, and at least two horizontal angles for type B;
// - type C vertical angles from 0 or 90 to 90 or 180, and horizontal ones from 0 to 90, 180 or 360, or from 90 to
//   270 (the symmetries it unfolds), or one alone; type B vertical angles from -90 to 90 and horizontal ones from 0
//   or -90 to 90: the directions its flat and box sources emit into, nothing to extrapolate;
// - angles that stay distinct with the six significant digits it writes them with.
std::string ConverterAngleProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names);

// A type C table short of a range the converter lays out, completed where the photometry implies the part it leaves
// out, or where a part no wider than the table's own step lies between it and a pole:
// - horizontal angles from 0 to above 180 and below 360 are a table without lateral symmetry, whose light between
//   its last angle and 360 closes on the 0 degree plane: the plane of 360 is that of 0;
// - vertical angles that end above 90 short of 180, or begin below 90 above 0, by at most the step between their
//   last (first) two angles, reach the pole when the range they then cover is 0-90, 90-180 or 0-180: the pole is
//   one direction, so every plane's light goes in a straight line to one value there, the planes' mean around the
//   axis.
// Returns a line saying how light the data do not give was read, empty when none was: the poles reached (the second
// case), and horizontal angles that stop more than their last step short of 360 (0 to 300 by 15: the light from 300
// to 360 goes to that of the 0 degree plane); one step short (0 to 345 by 15) is the complete table as LM-63 writes
// it, and says nothing. Every other table is left as it is (ConverterAngleProblem refuses those it cannot lay out).
// Rows must hold one value per angle.
std::string CompleteAngleTables(IesPhotometry& photometry, const PhotometryFieldNames& names);

// The photometry as the converter is to be handed it, so that it makes the light the photometry means:
// - The opening. The 2002 form it reads marks a round opening by a negative width and length; the forms of 1986 and
//   1995 wrote some shapes otherwise, which it cannot lay out as 2002: a vertical cylinder or a sphere whose diameter
//   is in the width alone (length 0), an ellipse or elliptical cylinder marked by one negative side, a horizontal
//   cylinder whose diameter is the height (the side across it 0). Those are rewritten as the 2002 form writes the
//   same shape; every other opening is left as it is.
// - The table of a source it makes a sphere of (a point, a sphere, a near-round ellipsoid), which emits in every
//   direction: Radiance would extrapolate a table of one hemisphere into the other (a point whose table ends at 90
//   degrees with light there would light the ceiling). A row of 0 just past each end and at the far pole keeps the
//   rest dark, as the photometry means it.
// - A vertical cylinder whose type C table lights both sides of the horizon: the converter makes a cylinder between
//   two discs of it, and Radiance counts nothing of the cylinder wherever its ray crosses a disc first (the side's
//   light lost below 84 degrees from the nadir for a flat cylinder). It is handed as the box around the cylinder,
//   whose faces Radiance sees whole: the same light in every direction, from the same extent.
// - A type C table symmetric about the 90-270 plane (horizontal angles 90 to 270): the converter reads that form
//   mirrored about the 0-180 plane, the light the table gives toward C 90 leaving toward C 270. It is handed the
//   table unfolded into the whole turn by its symmetry (0 to 360), which it reads as given.
void ToConverterForm(IesPhotometry& photometry);

} // namespace Kandelor::Photometry
