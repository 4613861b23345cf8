#include "CloudSupport.h"

CloudSupport::CloudSupport()
{
    setName ("Hovrin Cloud Support");
}
