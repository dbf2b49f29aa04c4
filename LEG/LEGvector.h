// LEGvector<T>: the growable array of the older interfaces, polymorphic through a virtual
// destructor. It is COLvector in all but how its elements reach a grown block: one byte
// copy, running no copy constructor or destructor, so keep in it only types that survive
// being moved byte for byte (COLstring does). Its checks report "LEGvector".
#pragma once

#include "COL/COLvector.h"

inline constexpr COLvectorChecks LEGvectorNamed{"LEGvector", 171, 50, 57};

template <class T>
class LEGvector : public COLvectorOf<T, COLbyteMoves, LEGvectorNamed> {
public:
  LEGvector() = default;
  LEGvector(const LEGvector&) = default;
  LEGvector& operator=(const LEGvector&) = default;
  virtual ~LEGvector() {}
};
