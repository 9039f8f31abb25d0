import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function PricingPage() {
  return (
    <main>
      <PreloadLogo />
      Nakhlora AI
    </main>
  );
}
