import { MotionRoot } from "@/components/ui/MotionRoot";
import { PreloadLogo } from "@/components/site/PreloadLogo";
import { PricingPage } from "@/components/site/PricingPage";

export default function Pricing() {
  return (
    <MotionRoot>
      <PreloadLogo />
      <PricingPage />
    </MotionRoot>
  );
}
