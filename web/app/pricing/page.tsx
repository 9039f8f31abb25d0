import { PreloadLogo } from "@/components/site/PreloadLogo";
import { PricingPage } from "@/components/site/PricingPage";

export default function Pricing() {
  return (
    <>
      <PreloadLogo />
      <PricingPage />
    </>
  );
}
